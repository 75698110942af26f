// The whole widget layer.
#pragma once

#include "Charts.h"
#include "Controls.h"
#include "Core.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Grids.h"
#include "Menus.h"
#include "StdCtrls.h"
