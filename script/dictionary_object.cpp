// Scripting.Dictionary: keys of any kind in insertion order; a text key and a number key are
// different keys; CompareMode 1 makes text keys ignore case.
#include <algorithm>
#include <unordered_map>

#include "platform/error.h"
#include "script/coercion.h"
#include "script/script_objects.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// Keeps its entries in a vector in insertion order, and index_ maps each key's normalised text to
// its position. Every change to entries_ must keep index_ in step: Store does that for a single
// entry, and Reindex rebuilds the map after a removal or a rename.
class DictionaryObject : public Object {
 public:
  std::string ClassName() const override { return "Dictionary"; }

  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    const bool put = kind != InvokeKind::kCall;
    // An empty name is the default member, so d(k) and d.Item(k) behave alike. A write needs
    // exactly the key and the value.
    if (name.empty() || MemberNameIs(name, "Item")) {
      if (put) {
        RequireArgumentCount(args, 2, 2);
        Store(args[0], args[1]);
        return {};
      }
      RequireArgumentCount(args, 1, 1);
      // Reading a missing key adds it with an Empty value, as script code expects.
      const std::size_t at = IndexOf(args[0]);
      if (at != kMissing) return entries_[at].value;
      Store(args[0], Variant());
      return {};
    }
    if (MemberNameIs(name, "Key")) {
      if (!put) throw RuntimeError(err::kNoSuchMember, name);
      RequireArgumentCount(args, 2, 2);
      const std::size_t at = IndexOf(args[0]);
      if (at == kMissing) throw RuntimeError(err::kElementNotFound);
      // A new key that is already present raises; this also happens when the new key equals the
      // old one, since it is found at its own entry.
      if (IndexOf(args[1]) != kMissing) throw RuntimeError(err::kKeyExists);
      entries_[at].key = KeyValue(args[1]);
      Reindex();
      return {};
    }
    if (MemberNameIs(name, "CompareMode")) {
      if (put) {
        RequireArgumentCount(args, 1, 1);
        // Existing index keys were normalised under the current mode, so the mode may change only
        // while the dictionary is empty.
        if (!entries_.empty()) throw RuntimeError(err::kInvalidProcedureCall);
        // Any value that does not round to 1, such as 0 or 2, means binary compare.
        textCompare_ = ToLong(args[0]) == 1;
        return {};
      }
      return Variant::Integer(textCompare_ ? 1 : 0);
    }
    // Past this point only reads are handled; a write to any other member raises.
    if (put) throw RuntimeError(err::kNoSuchMember, name);
    if (MemberNameIs(name, "Add")) {
      RequireArgumentCount(args, 2, 2);
      // Unlike an assignment through Item, Add never overwrites an existing key.
      if (IndexOf(args[0]) != kMissing) throw RuntimeError(err::kKeyExists);
      Store(args[0], args[1]);
      return {};
    }
    if (MemberNameIs(name, "Exists")) {
      RequireArgumentCount(args, 1, 1);
      return Variant::Boolean(IndexOf(args[0]) != kMissing);
    }
    if (MemberNameIs(name, "Count")) {
      RequireArgumentCount(args, 0, 0);
      return Variant::Long(static_cast<std::int32_t>(entries_.size()));
    }
    if (MemberNameIs(name, "Keys") || MemberNameIs(name, "Items")) {
      RequireArgumentCount(args, 0, 0);
      const bool keys = MemberNameIs(name, "Keys");
      std::vector<Variant> values;
      for (const Entry& e : entries_) values.push_back(keys ? e.key : e.value);
      return Variant::Array(VariantArray::FromValues(std::move(values)));
    }
    if (MemberNameIs(name, "Remove")) {
      RequireArgumentCount(args, 1, 1);
      const std::size_t at = IndexOf(args[0]);
      if (at == kMissing) throw RuntimeError(err::kElementNotFound);
      // Erasing shifts the positions of later entries down, so the whole index is rebuilt.
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
      Reindex();
      return {};
    }
    if (MemberNameIs(name, "RemoveAll")) {
      RequireArgumentCount(args, 0, 0);
      entries_.clear();
      index_.clear();
      return {};
    }
    throw RuntimeError(err::kNoSuchMember, name);
  }

  // Lets go of every key and value (the end of the engine that made the dictionary).
  void Release() {
    // Moved out first: releasing a value may end other dictionaries while this one is changed.
    std::vector<Entry> entries = std::move(entries_);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared explicitly.
    entries_.clear();
    // The moved entries are destroyed only when the function returns, after entries_ and index_
    // are already empty.
    index_.clear();
  }

  std::vector<Variant> Enumerate() override {
    std::vector<Variant> keys;
    // Enumeration yields the keys in insertion order, not the values.
    for (const Entry& e : entries_) keys.push_back(e.key);
    return keys;
  }

 private:
  static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);
  struct Entry {
    Variant key;
    Variant value;
  };

  // A key stays an object when it is one (keys by identity); other values count by content.
  static Variant KeyValue(const Variant& v) {
    // An object key is compared by identity, so two objects with the same default value are
    // different keys; an array cannot be a key.
    if (v.IsObject()) return v;
    const Variant s = Scalar(v);
    if (s.IsArray()) throw RuntimeError(err::kTypeMismatch);
    return s;
  }

  std::string Normalised(const Variant& key) const {
    const Variant k = KeyValue(key);
    // The first letter keeps kinds apart, so the text "1" ("s1") and the number 1 differ. Every
    // numeric type goes through its Double text, so Integer 1, Long 1 and Double 1 are the same
    // key.
    switch (k.Type()) {
      case VariantType::kEmpty: return "e";
      case VariantType::kNull: return "0";
      case VariantType::kString: return "s" + (textCompare_ ? LowerCase(k.StringValue()) : k.StringValue());
      // The key is the object's address, so identity is by pointer.
      case VariantType::kObject: return "o" + std::to_string(reinterpret_cast<std::uintptr_t>(k.ObjectValue().get()));
      case VariantType::kBoolean: return "n" + std::to_string(k.BooleanValue() ? -1 : 0);
      default: return "n" + Variant::Double(k.NumberValue()).ToText();
    }
  }

  std::size_t IndexOf(const Variant& key) const {
    const auto it = index_.find(Normalised(key));
    return it == index_.end() ? kMissing : it->second;
  }

  void Store(const Variant& key, Variant value) {
    if (value.IsArray()) value = Variant::Array(value.ArrayValue()->Clone());  // arrays are values
    const std::string k = Normalised(key);
    const auto it = index_.find(k);
    // An existing key keeps its position and its originally stored key; only the value changes.
    // Under text compare, storing "a" after "A" keeps "A".
    if (it != index_.end()) {
      entries_[it->second].value = std::move(value);
      return;
    }
    // The position is recorded before push_back, so it equals the new element's index.
    index_[k] = entries_.size();
    entries_.push_back({KeyValue(key), std::move(value)});
  }

  void Reindex() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_[Normalised(entries_[i].key)] = i;
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  bool textCompare_ = false;
};

// Each thread has its own current tracker. Scope sets it and restores the previous one when it
// ends, so scopes nest.
thread_local DictionaryTracker* tCurrentTracker = nullptr;

}  // namespace

DictionaryTracker::Scope::Scope(DictionaryTracker& tracker) : previous_(tCurrentTracker) {
  tCurrentTracker = &tracker;
}

DictionaryTracker::Scope::~Scope() { tCurrentTracker = previous_; }

void DictionaryTracker::NoteNew(const ObjectPtr& dictionary) {
  DictionaryTracker* tracker = tCurrentTracker;
  // With no tracker in scope, the dictionary is not recorded, and no tracker will ever release it.
  if (tracker == nullptr) return;
  auto& made = tracker->made_;
  // Once the list reaches pruneAt_, expired entries are dropped and the threshold becomes twice
  // the live count, but never below 64. Pruning therefore runs only after many additions.
  if (made.size() >= tracker->pruneAt_) {
    std::erase_if(made, [](const std::weak_ptr<Object>& d) { return d.expired(); });
    tracker->pruneAt_ = std::max<std::size_t>(64, made.size() * 2);
  }
  made.push_back(dictionary);
}

DictionaryTracker::~DictionaryTracker() {
  for (const auto& weak : made_) {
    // Only dictionaries that are still alive are released. The cast depends on every recorded
    // object being a DictionaryObject, which is what NewDictionary records.
    if (auto dictionary = weak.lock()) static_cast<DictionaryObject&>(*dictionary).Release();
  }
}

ObjectPtr NewDictionary() {
  ObjectPtr dictionary = std::make_shared<DictionaryObject>();
  DictionaryTracker::NoteNew(dictionary);
  return dictionary;
}

}  // namespace nimbra::script
