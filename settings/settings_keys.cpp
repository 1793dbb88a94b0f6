/*
 * Holds the fixed table of the 56 setting keys with their default texts, and reads setting values
 * as flags, keywords and numbers. DefaultSettings and DefaultSetting both read that one table, so
 * the key order and the defaults live in one place. The readers work on a Dictionary whose missing
 * keys read as the empty text. Each reader decides separately whether blanks are trimmed before
 * comparing.
 */
#include "settings/settings_keys.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/conversions.h"
#include "platform/text.h"

namespace nimbra {
namespace {

// The keys of the settings in their fixed order, with their defaults ("" = none).
constexpr std::array<std::pair<std::string_view, std::string_view>, 56> kDefaults = {{
    {"afterprintprogram", ""},
    {"afterprintprogramdir", ""},
    {"disableoptiondialog", ""},
    {"author", ""},
    {"creationdate", ""},
    {"creator", ""},
    {"keylength", "128"},
    {"keywords", ""},
    {"mergefile", ""},
    {"mergeposition", "bottom"},
    {"moddate", ""},
    {"output", "<desktop>/<title>.pdf"},
    {"ownerpassword", ""},
    {"permissions", ""},
    {"settingsprogram", ""},
    {"showpdf", "ask"},
    {"subject", ""},
    {"superimpose", ""},
    {"target", ""},
    {"title", ""},
    {"userpassword", ""},
    {"watermarkrotation", "c2c"},
    {"watermarktext", ""},
    {"suppresserrors", "no"},
    {"watermarkcolor", "#D9D9D9"},
    {"watermarkfontname", "arial.ttf"},
    {"watermarkfontsize", "45"},
    {"watermarkoutlinewidth", "2"},
    {"watermarklayer", "top"},
    {"watermarkverticalposition", "center"},
    {"watermarkhorizontalposition", "center"},
    {"watermarkverticaladjustment", ""},
    {"watermarkhorizontaladjustment", ""},
    {"rememberlastfilename", "no"},
    {"rememberlastfoldername", "yes"},
    {"zoom", "fitall"},
    {"showprogress", ""},
    {"showprogressfinished", ""},
    {"runonsuccess", ""},
    {"runonsuccessdir", ""},
    {"runonerror", ""},
    {"runonerrordir", ""},
    {"device", ""},
    {"res", "150"},
    {"resx", ""},
    {"resy", ""},
    {"textalphabits", "4"},
    {"graphicsalphabits", "4"},
    {"statusfile", ""},
    {"hidetabs", ""},
    {"hidecontrols", ""},
    {"disablecontrols", ""},
    {"pdfa", "no"},
    {"confirmoverwrite", "yes"},
    {"usedefaultauthor", "no"},
    {"usedefaulttitle", "no"},
}};

}  // namespace

DictionaryPtr DefaultSettings() {
  auto settings = Dictionary::New();
  // Keys are set in table order, so a new dictionary lists them as kDefaults does; keys without a
  // default are still present, as "".
  for (const auto& [key, value] : kDefaults) settings->Set(key, std::string(value));
  return settings;
}

// A linear scan of the 56 entries; an unknown key and a key whose default is empty both give "".
std::string DefaultSetting(std::string_view key) {
  for (const auto& [k, value] : kDefaults) {
    if (k == key) return std::string(value);
  }
  return {};
}

bool IsYes(std::string_view text, FlagTrim trim) {
  if (trim == FlagTrim::kYes) text = TrimSpaces(text);
  return AsciiLowerCase(text) == "yes";
}

// No trimming here: " no" is not equal to "no", so it reads as true.
bool IsNotNo(std::string_view text) { return AsciiLowerCase(text) != "no"; }

bool YesSetting(const Dictionary& settings, std::string_view key, FlagTrim trim) {
  return IsYes(settings.Item(key), trim);
}

bool NotNoSetting(const Dictionary& settings, std::string_view key) {
  return IsNotNo(settings.Item(key));
}

double NumberSetting(const Dictionary& settings, std::string_view key) {
  return LeadingNumber(settings.Item(key));
}

// Trimming happens before lower-casing; with kNo, surrounding blanks stay part of the keyword.
std::string KeywordSetting(const Dictionary& settings, std::string_view key, FlagTrim trim) {
  const std::string value = settings.Item(key);
  return AsciiLowerCase(trim == FlagTrim::kYes ? TrimSpaces(value) : std::string_view(value));
}

// Reads without trimming, so " no" counts as true, while "NO" and "0" are false.
bool ConfirmOverwrite(const Dictionary& settings) {
  const std::string value = KeywordSetting(settings, "confirmoverwrite");
  return value != "0" && value != "no";
}

std::string WatermarkLayer(const Dictionary& settings) {
  std::string layer = KeywordSetting(settings, "watermarklayer");
  // An empty value falls back to the table's "top"; any other word, such as "middle", also ends as
  // "top".
  if (layer.empty()) layer = AsciiLowerCase(DefaultSetting("watermarklayer"));
  return layer == "bottom" ? "bottom" : "top";
}

bool HasSuperimpose(const Dictionary& settings) { return !settings.Item("superimpose").empty(); }

long GhostscriptTimeout(const Dictionary& settings) {
  const std::string text = settings.Item("ghostscripttimeout");
  const std::string_view value = TrimSpaces(text);
  // Only the plain decimal form of a 32-bit number counts: no unit, fraction, exponent, plus
  // sign or leading zero ("600" and "-5" do, "600s", "0600" and "1e3" do not).
  std::string_view digits = value;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  // Ten digits is the most a 32-bit magnitude needs, and it keeps the long long accumulation below
  // overflow; a lone "-" leaves no digits and is rejected.
  if (digits.empty() || digits.size() > 10) return kDefaultGhostscriptTimeout;
  if (digits.size() > 1 && digits.front() == '0') return kDefaultGhostscriptTimeout;
  // "-0" is refused like a leading zero, while "0" itself is accepted.
  if (negative && digits == "0") return kDefaultGhostscriptTimeout;
  long long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefaultGhostscriptTimeout;
    number = number * 10 + (c - '0');
  }
  if (negative) number = -number;
  // Worked example: "2147483648" passes the digit checks but exceeds INT32_MAX and gives 300,
  // while "-2147483648" equals INT32_MIN and is returned.
  if (number < INT32_MIN || number > INT32_MAX) return kDefaultGhostscriptTimeout;
  return static_cast<long>(number);
}

}  // namespace nimbra
