#include "shell/routes.h"

namespace brinmar {

// Seam: the pages are not served yet.
Handler pageHandler(server&) {
  return [](const httplib::Request&, httplib::Response& res) { notFound(res); };
}

}  // namespace brinmar
