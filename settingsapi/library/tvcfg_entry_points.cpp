// The settings library tvCfg: the component that serves PDFPrinterSettings to the object layer.
// It exports only the four entry points every component has.
#include "objects/component_entry_points.h"
#include "settingsapi/pdf_printer_settings.h"

namespace nimbra {
namespace {

// Fixed identities: clients and the registry depend on them, so they never change.
const ComponentClass kPdfPrinterSettingsClass = {
    "tvpdf29.PDFPrinterSettings",
    "PDFPrinterSettings",
    "{17E5EA92-4AD6-4A7D-BA16-D105D2C96540}",  // CLSID
    "_PDFPrinterSettings",
    "{887511CE-815C-461B-BFDE-646799DC8883}",  // IID
    "tvpdf29",
    "{B40A1C8A-4C77-4AF8-B9D2-9B173C0A5D07}",  // LIBID
    "1.0",
};

long CreatePdfPrinterSettings(nimbra_component_object** object, nimbra_error_info* error) {
  return ExportNewObject([] { return std::make_shared<PDFPrinterSettings>(); }, object, error);
}

const nimbra_class_factory kFactory = {CreatePdfPrinterSettings};

}  // namespace
}  // namespace nimbra

NIMBRA_COMPONENT_ENTRY_POINTS(nimbra::kPdfPrinterSettingsClass, nimbra::kFactory)
