// Uploads, the document list, saving, drafts, the folder opener and the mailbox routes.

#include "app/server.h"

namespace brinmar::docs {

void fileRoutes(server&) {}

}  // namespace brinmar::docs
