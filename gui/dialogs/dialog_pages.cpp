/*
 * Builds the dialog's tab list in a fixed order with captions localised through Labels, then drops
 * the pages that hidetabs names. SplitAtCommas serves both hidetabs and the control-name lists.
 * The two tab helpers only compute indices.
 */
#include "gui/dialogs/dialog_pages.h"

#include "settings/localisation.h"

namespace nimbra {
namespace {

// Empty input gives one empty name; "a,,b" gives "a", "" and "b", and a trailing comma adds a
// final empty name.
std::vector<std::string> SplitAtCommas(std::string_view list) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = list.find(',', begin);
    parts.emplace_back(list.substr(begin, comma == std::string_view::npos ? comma : comma - begin));
    if (comma == std::string_view::npos) return parts;
    begin = comma + 1;
  }
}

}  // namespace

std::vector<DialogPage> AllPages(const Labels& labels, DialogKind kind) {
  std::vector<DialogPage> pages{{"general", labels.Localize("[L80]General")}};
  // The dialogs page exists only in the options dialog, right after general.
  if (kind == DialogKind::kOptions) pages.push_back({"dialogs", labels.Localize("[L81]Dialogs")});
  for (const DialogPage& page : {DialogPage{"document", "[L82]Document"},
                                 DialogPage{"watermark", "[L83]Watermark"},
                                 DialogPage{"merge", "[L84]Merge"},
                                 DialogPage{"security", "[L85]Security"},
                                 DialogPage{"other", "[L137]Other"},
                                 DialogPage{"about", "[L86]About"}}) {
    pages.push_back({page.key, labels.Localize(page.caption)});
  }
  return pages;
}

std::vector<DialogPage> VisiblePages(const Labels& labels, DialogKind kind,
                                     std::string_view hidetabs) {
  std::vector<DialogPage> pages = AllPages(labels, kind);
  // The options dialog ignores hidetabs.
  if (kind == DialogKind::kOptions) return pages;
  // "merge, security" hides only merge: the second name is " security" with its blank.
  const std::vector<std::string> hidden = SplitAtCommas(hidetabs);
  std::erase_if(pages, [&](const DialogPage& page) {
    for (const std::string& name : hidden) {
      if (name == page.key) return true;
    }
    return false;
  });
  return pages;
}

std::vector<std::string> ControlNames(std::string_view list) {
  std::vector<std::string> names = SplitAtCommas(list);
  std::erase_if(names, [](const std::string& name) { return name.empty(); });
  return names;
}

int NextTabWrapping(int current, int count, bool backwards) {
  if (count <= 0) return -1;
  // With count 3, going back from 0 gives 2, and going forward from 2 gives 0.
  if (backwards) return current <= 0 ? count - 1 : current - 1;
  return current + 1 >= count ? 0 : current + 1;
}

int NextTabStopping(int current, int count, bool backwards) {
  if (backwards) return current > 0 ? current - 1 : current;
  return current + 1 < count ? current + 1 : current;
}

}  // namespace nimbra
