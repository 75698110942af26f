// The whole widget layer.
#pragma once

#include "Controls.h"
#include "Core.h"
#include "Forms.h"
#include "Menus.h"
