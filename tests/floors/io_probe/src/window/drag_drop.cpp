// A front end's include of the file layer that the allowed list names.
#include "io/paths.h"
