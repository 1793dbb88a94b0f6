/*
 * Turns a ProgID into a live object. Two registry reads lead from the ProgID to its CLSID and from
 * the CLSID to a library path. The library is opened once, its DllGetClassObject is cached, and
 * the factory that function returns makes the component object. ComponentObject owns that object
 * and forwards each Invoke through its C function table, converting arguments to C variants for
 * the call and back afterwards. It turns a component's error record into a thrown Error.
 */
#include "objects/object_factory.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "objects/nimbra_objects.h"
#include "objects/variant_bridge.h"
#include "platform/registry.h"

namespace nimbra {
namespace {

constexpr char kClassesRoot[] = "HKEY_CLASSES_ROOT\\";

// An object of a component library, reached through its C function table.
class ComponentObject : public Object {
 public:
  explicit ComponentObject(nimbra_component_object* object) : object_(object) {}
  // Copying is deleted, so each component object is released exactly once, by its one wrapper.
  ~ComponentObject() override { object_->functions->release(object_); }
  ComponentObject(const ComponentObject&) = delete;
  ComponentObject& operator=(const ComponentObject&) = delete;

  std::string ClassName() const override {
    const char* name = object_->functions->class_name(object_);
    return name ? name : "";
  }

  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    CArguments cArgs(args);
    nimbra_variant result{};
    nimbra_error_info error{};
    const std::string member(name);
    const long failed = object_->functions->invoke(
        object_, member.c_str(), kind == InvokeKind::kCall ? NIMBRA_CALL : NIMBRA_PUT,
        cArgs.Data(), args.size(), &result, &error);
    // The component may already have written to result, so it is freed before throwing; an error
    // record left at number 0 takes invoke's return value.
    if (failed != 0) {
      ClearCVariant(result);
      if (error.number == 0) error.number = failed;
      throw ErrorFromInfo(error);
    }
    Variant value;
    // If converting the result or copying arguments back throws, result is still freed; cArgs
    // frees its own C variants in its destructor on every path.
    try {
      value = FromCVariant(result);
      cArgs.CopyBackTo(args);
    } catch (...) {
      ClearCVariant(result);
      throw;
    }
    ClearCVariant(result);
    return value;
  }

 private:
  // The arguments in C form for the length of one call.
  class CArguments {
   public:
    explicit CArguments(const std::vector<Variant>& args) {
      values_.reserve(args.size());
      try {
        // A throwing constructor gets no destructor call, so the variants converted so far are
        // freed here.
        for (const Variant& arg : args) values_.push_back(ToCVariant(arg));
      } catch (...) {
        Clear();
        throw;
      }
    }
    ~CArguments() { Clear(); }
    CArguments(const CArguments&) = delete;
    CArguments& operator=(const CArguments&) = delete;
    nimbra_variant* Data() { return values_.data(); }
    // In/out arguments carry the component's new values back.
    void CopyBackTo(std::vector<Variant>& args) const {
      // Every argument is read back, not only in/out ones; values_ holds one entry per argument,
      // so indices match.
      for (std::size_t i = 0; i < args.size(); ++i) args[i] = FromCVariant(values_[i]);
    }

   private:
    void Clear() {
      for (nimbra_variant& value : values_) ClearCVariant(value);
      values_.clear();
    }
    std::vector<nimbra_variant> values_;
  };

  nimbra_component_object* object_;
};

// Loaded component libraries by path. Never unloaded: objects and their code may be used until
// the process ends, and a library reloaded later would start with fresh state anyway.
std::optional<nimbra_get_class_object_function> ClassObjectFunctionOf(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, nimbra_get_class_object_function> loaded;
  // One lock covers lookup and load, so concurrent creations of the same class open the library
  // and resolve the symbol once.
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = loaded.find(path); it != loaded.end()) return it->second;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  auto function =
      reinterpret_cast<nimbra_get_class_object_function>(::dlsym(library, "DllGetClassObject"));
  // Failures are not cached, so a later call tries the library again.
  if (!function) return std::nullopt;
  loaded.emplace(path, function);
  return function;
}

// HKEY_CLASSES_ROOT\<key>\ default value; "" when missing.
std::string ClassesRootDefault(const std::string& key) {
  // The trailing backslash selects the key's default value: key "X\CLSID" reads
  // "HKEY_CLASSES_ROOT\X\CLSID\".
  return RegistryRead(kClassesRoot + key + "\\").value_or("");
}

}  // namespace

ObjectPtr CreateObject(std::string_view progId) {
  // Built once and thrown for each lookup failure below, so they all report the same number, text
  // and source.
  const Error notCreated(err::kClassNotRegistered,
                         "Error creating object: " + std::string(progId), "CreateObject");
  // A "\" would step into another key of the registry.
  if (progId.empty() || progId.find('\\') != std::string_view::npos) throw notCreated;
  const std::string clsid = ClassesRootDefault(std::string(progId) + "\\CLSID");
  // The CLSID read back is checked like the ProgID, because it is spliced into the next key path.
  if (clsid.empty() || clsid.find('\\') != std::string::npos) throw notCreated;
  const std::string library = ClassesRootDefault("CLSID\\" + clsid + "\\InprocServer32");
  if (library.empty()) throw notCreated;
  const auto getClassObject = ClassObjectFunctionOf(library);
  if (!getClassObject) throw notCreated;
  const nimbra_class_factory* factory = nullptr;
  if ((*getClassObject)(clsid.c_str(), &factory) != 0 || !factory) throw notCreated;

  nimbra_component_object* object = nullptr;
  nimbra_error_info error{};
  const long failed = factory->create_instance(&object, &error);
  if (failed != 0) {
    // A factory error keeps the component's own number and texts; number 0 falls back to
    // create_instance's return value.
    if (error.number == 0) error.number = failed;
    throw ErrorFromInfo(error).PassedOn("CreateObject");
  }
  if (!object) throw notCreated;
  return std::make_shared<ComponentObject>(object);
}

}  // namespace nimbra
