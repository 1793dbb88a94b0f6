#pragma once
// The objects script code creates by itself: "New RegExp" and CreateObject of
// "Scripting.Dictionary", "Scripting.FileSystemObject" and "VBScript.RegExp".
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "values/object.h"

namespace nimbra::script {

// Dictionaries can hold themselves or each other (d.Add "me", d), which shared ownership alone
// never frees. While a tracker is current on a thread, every dictionary made there is noted, and
// when the tracker ends it empties those still alive, so such cycles are freed with the engine.
class DictionaryTracker {
 public:
  DictionaryTracker() = default;
  ~DictionaryTracker();
  DictionaryTracker(const DictionaryTracker&) = delete;
  DictionaryTracker& operator=(const DictionaryTracker&) = delete;

  // Makes `tracker` the calling thread's current tracker until the scope ends.
  class Scope {
   public:
    explicit Scope(DictionaryTracker& tracker);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DictionaryTracker* previous_;
  };

  // Notes a new dictionary with the current tracker, if there is one.
  static void NoteNew(const ObjectPtr& dictionary);

 private:
  std::vector<std::weak_ptr<Object>> made_;
  std::size_t pruneAt_ = 64;  // forgotten dictionaries are dropped from the list as it grows
};

ObjectPtr NewRegExp();
ObjectPtr NewDictionary();
ObjectPtr NewFileSystemObject();

// The object of a ProgID: the three above (compared without regard to case), else an installed
// component's through the object layer (429 when there is none).
ObjectPtr CreateObjectByProgId(std::string_view progId);

}  // namespace nimbra::script
