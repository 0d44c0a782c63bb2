#pragma once
// Confirmation of replies sent: tasks marked done through a draft become "sent"
// once the sent items hold the reply.

namespace brinmar {

struct App;

// Runs after each successful mail scan with a.mu held; saves tasks.json when
// something changed. Seam: changes nothing.
void confirmSent(App& a);

}  // namespace brinmar
