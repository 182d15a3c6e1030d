// A front end's include of the file layer that the allowed list does not name.
#pragma once

#include "display/messages.h"
#include "io/replace.h"
