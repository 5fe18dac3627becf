// The help (F1) and information (F2) popups.
#pragma once

#include "pc/pc.h"

KeyCode HelpPopup();
KeyCode InfoPopup();
