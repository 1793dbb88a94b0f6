// Scripting.FileSystemObject: the path functions and the existence tests. Both "/" and "\" end
// a folder name, so macros written for either kind of path take names apart the same way.
#include <random>

#include "platform/files.h"
#include "platform/text.h"
#include "script/coercion.h"
#include "script/script_objects.h"

namespace nimbra::script {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Strips trailing separators but keeps a lone root, so "a/b//" gives "a/b" while "/" stays "/".
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

// Takes the text after the last separator once trailing ones are gone, so "dir\file.txt/" gives
// "file.txt"; the root alone gives "".
std::string FileNamePart(const std::string& path) {
  const std::string p = WithoutTrailingSeparators(path);
  if (p.size() == 1 && IsSeparator(p[0])) return "";
  const std::size_t at = p.find_last_of("/\\");
  return at == std::string::npos ? p : p.substr(at + 1);
}

// Everything before the last component, with separators trimmed: "a//b" finds the separator at 2,
// takes "a/" and trims it to "a"; "/x" gives "/", and "x" and "/" give "".
std::string ParentFolder(const std::string& path) {
  const std::string p = WithoutTrailingSeparators(path);
  const std::size_t at = p.find_last_of("/\\");
  if (at == std::string::npos) return "";
  if (at == 0) return p.size() > 1 ? p.substr(0, 1) : "";
  return WithoutTrailingSeparators(p.substr(0, at));
}

// Looks for the dot only in the last component, so "v1.2/readme" gives "" and "a.tar.gz" gives
// "gz".
std::string Extension(const std::string& path) {
  const std::string name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// Drops from the last dot on, so "a.tar.gz" gives "a.tar" and ".profile" gives "".
std::string BaseName(const std::string& path) {
  const std::string name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

class FileSystemObject : public Object {
 public:
  std::string ClassName() const override { return "FileSystemObject"; }

  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    // Every member here is a method, so a put of any name fails as no such member.
    if (kind != InvokeKind::kCall) throw RuntimeError(err::kNoSuchMember, name);
    auto text = [&](std::size_t i) { return ToText(args[i]); };
    if (MemberNameIs(name, "BuildPath")) {
      RequireArgumentCount(args, 2, 2);
      std::string folder = text(0);
      const std::string file = text(1);
      // Adds "/" only when neither side already supplies a separator at the joint; an empty folder
      // returns the file name unchanged.
      if (!folder.empty() && !IsSeparator(folder.back()) && !(file.size() && IsSeparator(file[0]))) folder += "/";
      return Variant::String(folder + file);
    }
    if (MemberNameIs(name, "GetTempName")) {
      RequireArgumentCount(args, 0, 0);
      // Static, so one generator is seeded once and shared by every call on every instance.
      static std::mt19937 generator(std::random_device{}());
      std::string result = "rad";
      // Five random hex digits between "rad" and ".tmp", for names of 12 characters in all.
      for (int k = 0; k < 5; ++k) result += HexDigit(generator() % 16);
      return Variant::String(result + ".tmp");
    }
    // All remaining members take exactly one path, and the count is checked before the name is
    // matched.
    RequireArgumentCount(args, 1, 1);
    const std::string path = text(0);
    if (MemberNameIs(name, "GetFileName")) return Variant::String(FileNamePart(path));
    if (MemberNameIs(name, "GetBaseName")) return Variant::String(BaseName(path));
    if (MemberNameIs(name, "GetExtensionName")) return Variant::String(Extension(path));
    if (MemberNameIs(name, "GetParentFolderName")) return Variant::String(ParentFolder(path));
    // Paths are not split into drives, so this is always "".
    if (MemberNameIs(name, "GetDriveName")) return Variant::String("");
    if (MemberNameIs(name, "GetAbsolutePathName")) return Variant::String(ResolvePath(path));
    if (MemberNameIs(name, "FileExists")) return Variant::Boolean(IsFileNotFolder(path));
    if (MemberNameIs(name, "FolderExists")) return Variant::Boolean(IsFolder(path));
    throw RuntimeError(err::kNoSuchMember, name);
  }
};

}  // namespace

ObjectPtr NewFileSystemObject() { return std::make_shared<FileSystemObject>(); }

}  // namespace nimbra::script
