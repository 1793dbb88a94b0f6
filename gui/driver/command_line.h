#pragma once
// The command line of gui: a list of name=value items (the monitor passes them as one argument,
// quotes every value and doubles the quotation marks inside), and the escapes of a message text.
// docs/command-line.md states the rule for one argument and for several.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dictionary.h"

namespace nimbra {

// Parses one text of "name=value" items separated by a comma, a blank, or a comma and blanks.
// A value in quotation marks may hold anything; "" inside it is one quotation mark. An unquoted
// value ends at a comma or blank that is followed (past further commas and blanks) by the end of
// the text or by another item "name=" (a name of letters, digits and "_", with an optional "/" or
// "-" before it); other commas and blanks belong to the value, so "ps=/tmp/a b.ps" keeps its
// blank and "/ps=x.ps -doc=y" is two items. A leading "/" or "-" of a name is dropped; a name
// without "=" gets the empty value. Names are case-sensitive. A name given twice raises the
// dictionary's error 457 naming the parameter.
DictionaryPtr ParseCommandLine(std::string_view text);

// Parses the program's arguments (argv[1..]). One argument is the whole command line, read by
// ParseCommandLine. Several arguments have been split by a shell, which also removed the
// quotation marks a person typed: each argument is read on its own, an item never continues into
// the next one, and an unquoted value runs to the end of its argument (commas and blanks at its
// end are separators). All items land in one dictionary; a name given twice raises error 457.
DictionaryPtr ParseArguments(const std::vector<std::string>& arguments);

// The arguments as one text for the log: joined with one blank.
std::string CommandLineText(const std::vector<std::string>& arguments);

// Replaces the backslash escapes of a message: \\ -> backslash, \t -> tab, \r -> line feed,
// \n -> carriage return, a backslash before any other character is dropped, and so is a
// backslash at the very end.
std::string DecodeMessage(std::string_view text);

}  // namespace nimbra
