#pragma once
// Safety registers of the application state (rest.json, lsa.json, drills.json).
// Seam: holds nothing yet.

namespace brinmar {

struct App;

struct SafetyState {};

// Loads the safety registers into `a.safety`. Called once by newApp. Seam: nothing.
void loadSafety(App& a);

}  // namespace brinmar
