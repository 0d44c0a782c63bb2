// Keeps a unit linkable while it has no sources of its own.
