#include "MemoryDb.h"
