#pragma once
// Tests only: qpdf documents written to bytes, pages of given contents, AcroForms and widgets.

#include <functional>
#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

namespace brinmar::docs {

// The document written, the writer set up by `setup` when given.
inline std::string pdfBytes(QPDF& q, const std::function<void(QPDFWriter&)>& setup = {}) {
  QPDFWriter w(q);
  w.setOutputMemory();
  if (setup) setup(w);
  w.write();
  std::unique_ptr<Buffer> b(w.getBuffer());
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// A PDF of the given page contents (Helvetica as F1, a 100 × 100 image as Im); `page`
// overrides each page's dictionary; `more` adds to the document before it is written;
// `user` encrypts it with that user password (empty: readable without one).
struct TestPDF {
  std::vector<std::string> contents;
  std::string page = "<< /Type /Page /MediaBox [0 0 595 842] >>";
  std::function<void(QPDF&, const std::vector<QPDFObjectHandle>&)> more = {};
  std::optional<std::string> user = {};
};
inline std::string makePDF(const TestPDF& s) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle res = QPDFObjectHandle::parse(
      &q, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  QPDFObjectHandle im = QPDFObjectHandle::newStream(&q, std::string(3, '\x80'));
  for (auto& [k, v] : QPDFObjectHandle::parse(&q,
                                              "<< /Type /XObject /Subtype /Image /Width 1 "
                                              "/Height 1 /ColorSpace /DeviceRGB "
                                              "/BitsPerComponent 8 >>")
                          .getDictAsMap())
    im.getDict().replaceKey(k, v);
  QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
  xo.replaceKey("/Im", im);
  res.replaceKey("/XObject", xo);
  res = q.makeIndirectObject(res);
  for (const std::string& c : s.contents) {
    QPDFObjectHandle p = q.makeIndirectObject(QPDFObjectHandle::parse(&q, s.page));
    p.replaceKey("/Resources", res);
    p.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, c));
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(p), false);
  }
  if (s.more) s.more(q, q.getAllPages());
  return pdfBytes(q, [&](QPDFWriter& w) {
    if (s.user)
      w.setR6EncryptionParameters(s.user->c_str(), "owner", true, true, true, true, true, true,
                                  qpdf_r3p_full, true);
  });
}

inline std::string words(int n) {
  std::string c = "BT /F1 10 Tf ";
  for (int i = 0; i < n; ++i) c += "1 0 0 1 50 " + std::to_string(700 - 20 * i) + " Tm (w) Tj ";
  return c + "ET";
}
inline const std::string kCover90 = "q 535.5 0 0 758 0 0 cm /Im Do Q";  // 90 % of an A4 page

// An AcroForm whose Fields are parsed from `fields` (object references resolved in the file).
inline std::function<void(QPDF&, const std::vector<QPDFObjectHandle>&)> acroForm(
    std::function<QPDFObjectHandle(QPDF&, const std::vector<QPDFObjectHandle>&)> fields) {
  return [fields](QPDF& q, const std::vector<QPDFObjectHandle>& pages) {
    QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
    form.replaceKey("/Fields", fields(q, pages));
    q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(form));
  };
}
// A widget (merged with its field when `dict` has /T) on `page`, listed in its Annots.
inline QPDFObjectHandle widget(QPDF& q, QPDFObjectHandle page, const std::string& dict,
                               bool annot = true) {
  QPDFObjectHandle w = q.makeIndirectObject(QPDFObjectHandle::parse(&q, dict));
  w.replaceKey("/P", page);
  if (annot) {
    if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", QPDFObjectHandle::newArray());
    page.getKey("/Annots").appendItem(w);
  }
  return w;
}

}  // namespace brinmar::docs
