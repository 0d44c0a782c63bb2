// Seam: the translation engine replaces this file.

#include "shell/routes.h"

namespace brinmar {

// Seam: no translation packs yet.
void mtServe(server&, const httplib::Request&, httplib::Response& res) { notFound(res); }

}  // namespace brinmar
