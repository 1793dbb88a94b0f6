#pragma once
// What a PDF holds beyond its drawing, read with qpdf: link annotations and their targets, the
// bookmark tree, form fields, transparency, page rotation. For tests that check what a
// conversion keeps.
#include <string>
#include <vector>

namespace nimbra::test {

struct PdfLink {
  int page = 0;        // 1-based page that holds the link
  int targetPage = 0;  // 1-based page it goes to; 0 for a link to a URI
  std::string uri;
  bool operator==(const PdfLink&) const = default;
};

struct PdfBookmark {
  std::string title;
  int depth = 0;       // 0 for the top level
  int targetPage = 0;  // 1-based; 0 when it goes nowhere
  bool operator==(const PdfBookmark&) const = default;
};

struct PdfStructure {
  bool readable = false;
  std::string error;  // why it could not be read
  std::vector<PdfLink> links;
  std::vector<PdfBookmark> bookmarks;  // in the order of the tree, depth first
  std::vector<std::string> fields;     // fully qualified names of the form's fields
  int transparentStates = 0;           // graphics states with a fill or stroke alpha below 1
  std::vector<int> rotations;          // /Rotate of each page
};

PdfStructure ReadPdfStructure(const std::string& pdf, const std::string& password = {});

}  // namespace nimbra::test
