#include "core/text/restext.h"
