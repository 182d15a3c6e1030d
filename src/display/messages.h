// Every text of the tool's own that the window and the command line show.
// Error values become words in src/display and nowhere else: each subject's
// words in a file of their own, all included here.
#pragma once

#include "display/backup_messages.h"
#include "display/compare_messages.h"
#include "display/load_messages.h"
#include "display/message_words.h"
#include "display/save_messages.h"
#include "display/settings_messages.h"
