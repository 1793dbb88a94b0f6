/*
 * Turns the tool's arguments into one of three commands and carries it out on a settings object
 * made by the caller's factory. ConfigMain runs ConfigNames (strip the command word's prefix,
 * reject duplicates), then ParseConfigCommand, then RunConfigCommand. A duplicate name or a usage
 * result returns kConfigBadCommand before the factory is called, so no object is ever made for a
 * bad command line. An Error raised while making or calling the object becomes kConfigFailed.
 */
#include "configtool/config_tool.h"

#include <ostream>

#include "platform/dictionary.h"
#include "platform/error.h"

namespace nimbra {
namespace {

bool IsWord(const std::string& name, const char* word) { return MemberNameIs(name, word); }

void Call(Object& object, std::string_view member, std::vector<Variant> args) {
  object.Invoke(member, InvokeKind::kCall, args);
}

}  // namespace

std::vector<std::string> ConfigNames(int argc, const char* const argv[]) {
  Dictionary seen;  // the parser's duplicate rule: an explicit add of a present name fails
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i] ? argv[i] : "";
    // "-" or "/" marks only the command word: a later name is a setting's name or value, kept
    // whole ("-20" is a number, "/srv/x.pdf" a path).
    const bool prefix = i == 1 && !name.empty() && (name.front() == '-' || name.front() == '/');
    // Only the first argument loses its mark: "/S" becomes "S", while a later "/srv/x.pdf" is
    // stored whole.
    if (prefix) name.erase(0, 1);
    try {
      // Add throws on a name already present, so a repeated name stops parsing before any object
      // is made.
      seen.Add(name, Value());
    } catch (Error& e) {
      // Keeps the number and source of the dictionary's error and appends the name that repeated.
      throw Error(e.Number(), e.Description() + " (parameter '" + name + "')", e.Source())
          .PassedOn("ConfigNames");
    }
    names.push_back(std::move(name));
  }
  return names;
}

ConfigCommand ParseConfigCommand(const std::vector<std::string>& names) {
  // Each form needs its exact count: "/S name" alone is two names and falls through to usage.
  if (names.size() == 3 && IsWord(names[0], "s")) return {ConfigAction::kSet, names[1], names[2]};
  if (names.size() == 2 && IsWord(names[0], "r")) return {ConfigAction::kRemove, names[1], ""};
  if (names.size() == 1 && IsWord(names[0], "c")) return {ConfigAction::kClear, "", ""};
  return {};
}

std::string ConfigUsage() {
  return "Changes settings for the Nimbra Creator.\n"
         "\n"
         "CONFIG [/S name value][/R name][/C]\n"
         "\n"
         "  /S\tSet a setting in the configuration.\n"
         "    name\tName of setting to change.\n"
         "    value\tNew value of setting.\n"
         "  /R\tRemove a setting from the configuration.\n"
         "    name\tName of setting to remove.\n"
         "  /C\tClear all settings.\n";
}

void RunConfigCommand(const ConfigCommand& command, const std::function<ObjectPtr()>& create) {
  // Returning before create() means a usage command never makes a settings object.
  if (command.action == ConfigAction::kUsage) return;
  ObjectPtr settings = create();
  const Variant runOnce = Variant::Boolean(true);
  switch (command.action) {
    case ConfigAction::kSet:
    case ConfigAction::kRemove:
      // A removed setting stays in the file with an empty value, so gui sees it present and
      // does not fall back to its default.
      Call(*settings, "LoadSettings", {runOnce});
      // A remove sends SetValue with the empty value ParseConfigCommand gave it, between the same
      // load and write as a set.
      Call(*settings, "SetValue", {Variant::String(command.name), Variant::String(command.value)});
      Call(*settings, "WriteSettings", {runOnce});
      break;
    case ConfigAction::kClear:
      Call(*settings, "RemoveSettings", {runOnce});
      break;
    case ConfigAction::kUsage:
      break;
  }
}

int ConfigMain(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
               const std::function<ObjectPtr()>& create) {
  ConfigCommand command;
  try {
    command = ParseConfigCommand(ConfigNames(argc, argv));
  } catch (const Error& e) {
    err << "Error " << e.Number() << ": " << e.Description() << "\n";
    return kConfigBadCommand;
  }
  if (command.action == ConfigAction::kUsage) {
    out << ConfigUsage();
    // Usage counts as a bad command, so showing the help still exits with 2.
    return kConfigBadCommand;
  }
  try {
    RunConfigCommand(command, create);
  } catch (const Error& e) {
    err << "Error " << e.Number() << ": " << e.Description() << "\n";
    return kConfigFailed;
  }
  return kConfigDone;
}

}  // namespace nimbra
