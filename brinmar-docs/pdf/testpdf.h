#pragma once
// Tests only: a qpdf document written to bytes, the writer set up by `setup` when given.

#include <functional>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

namespace brinmar::docs {

inline std::string pdfBytes(QPDF& q, const std::function<void(QPDFWriter&)>& setup = {}) {
  QPDFWriter w(q);
  w.setOutputMemory();
  if (setup) setup(w);
  w.write();
  std::unique_ptr<Buffer> b(w.getBuffer());
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

}  // namespace brinmar::docs
