// Seam: the navigation subsystem replaces this file.

#include "nav/navpage.h"
#include "platform/mux.h"

namespace brinmar {

void navigatorPage(httplib::Response& res, const httplib::Request&) { notFound(res); }

void navLandTile(httplib::Response& res, const httplib::Request&, std::string_view) {
  notFound(res);
}

}  // namespace brinmar
