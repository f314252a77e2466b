// Replaced by the converter.
