// Added to the pages the other view scripts draw: recognition of waiting scans, the missing-data
// view, and the automatic mode's settings card and home cards. Every text from the server is set
// as text, never as markup.
'use strict';

// ---- Scan recognition ----

// ---- Missing data ----

// ---- Automatic mode ----
