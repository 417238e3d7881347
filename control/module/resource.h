// The module's resource ids, for the resource compiler too.
#pragma once

#define IDR_TYPE_LIBRARY 1
#define IDR_APP_ID_SCRIPT 101
#define IDB_TOOLBOX 102
#define IDR_CLASS_SCRIPT 103
