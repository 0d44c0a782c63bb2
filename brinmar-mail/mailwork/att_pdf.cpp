/*
 * Reads a PDF from bytes into a QPDF object, changes or counts its pages, and has QPDFWriter write
 * the result to a memory buffer that is copied into a string. Each call builds its own QPDF, so
 * calls share no state. qpdf reports trouble by throwing, and each public function catches that
 * and returns a failure, or 0 for the count.
 */
#include "mailwork/att_pdf.h"

#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace brinmar {
namespace {

// A qpdf document read from bytes, recovering what it can.
void readPDF(QPDF& q, std::string_view pdf) {
  q.setSuppressWarnings(true);
  q.setAttemptRecovery(true);
  q.processMemoryFile("attachment.pdf", pdf.data(), pdf.size());
}
std::string writePDF(QPDF& q) {
  QPDFWriter w(q);
  w.setOutputMemory();
  w.write();
  // getBuffer hands over ownership, so the unique_ptr frees the buffer once its bytes are copied.
  std::unique_ptr<Buffer> b(w.getBuffer());
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

}  // namespace

Result<std::string> rotatePages(std::string_view pdf, const std::vector<int>& pages, int angle) {
  try {
    QPDF q;
    readPDF(q, pdf);
    std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(q).getAllPages();
    // With true the angle is added to the page's present rotation: a page at 90 turned by 90 ends
    // at 180.
    for (int p : pages) all[size_t(p - 1)].rotatePage(angle, true);
    return writePDF(q);
  } catch (const std::exception& e) {
    return fail("att_pdf", e.what());
  }
}

Result<std::string> collectPages(std::string_view pdf, const std::vector<int>& order) {
  try {
    QPDF src;
    readPDF(src, pdf);
    const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(src).getAllPages();
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper dst(out);
    // false appends, so the pages stand as `order` lists them.
    for (int p : order) dst.addPage(all[size_t(p - 1)], false);
    return writePDF(out);
  } catch (const std::exception& e) {
    return fail("att_pdf", e.what());
  }
}

Result<std::string> compressPDF(std::string_view pdf) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(true);
    q.processMemoryFile("attachment.pdf", pdf.data(), pdf.size());
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setObjectStreamMode(qpdf_o_generate);
    w.setCompressStreams(true);
    // Without this, streams that are already Flate would be copied as they are.
    w.setRecompressFlate(true);
    w.setDecodeLevel(qpdf_dl_generalized);
    w.write();
    std::unique_ptr<Buffer> b(w.getBuffer());
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  } catch (const std::exception& e) {
    return fail("pdf_bad", e.what());
  }
}

int pdfPageCount(std::string_view pdf) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("attachment.pdf", pdf.data(), pdf.size());
    return int(QPDFPageDocumentHelper(q).getAllPages().size());
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace brinmar
