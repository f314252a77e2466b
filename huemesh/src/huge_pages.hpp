#pragma once
// The huge-page helper is public (the decoders use it too); this name stays for the sources that
// still include it by its old relative path.
#include "huemesh/huge_pages.hpp"
