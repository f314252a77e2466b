// Replaced by the bench support code.
