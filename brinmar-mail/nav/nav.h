#pragma once
// Navigation services and voyage data of the application state. Seam: holds
// nothing and starts nothing yet.

namespace brinmar {

struct App;

struct NavState {};

// Builds `a.nav` from its files at start. Called once by newApp. Seam: nothing.
void loadNav(App& a);

// Starts the navigation services; called once at start-up after the state is
// built and before the server listens; returns at once. Seam: nothing.
void navStart(App& a);

// Looks for ship positions in the mail cache at most once per cache generation;
// started as a background task after each successful scan; takes the locks it
// needs itself. Seam: nothing.
void mailPosOnce(App& a);

}  // namespace brinmar
