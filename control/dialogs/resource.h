// The dialogs' resource ids, for the resource compiler too.
#pragma once

#define IDD_KEYPAD 28000
#define IDD_PASSWORD 28001

#define IDC_FIRST_DIGIT 1029
#define IDC_FIRST_LETTER 1039
#define IDC_LAST_LETTER 1064
#define IDC_GROUP 2000
#define IDC_PROMPT 2001
#define IDC_PASSWORD 42000
#define IDC_RENEW 42004
#define IDC_CAPS_LOCK 42005
#define IDC_BACKSPACE 42006

#define IDB_OK 27000
#define IDB_CANCEL 27001
#define IDB_RENEW 27002
#define IDB_BACKSPACE 27003
#define IDB_CAPS_LOCK 27004
#define IDB_LETTER 27005
#define IDB_DIGIT 27006
#define IDB_HALF_BACKGROUND 27007
#define IDB_BACKGROUND 27008

// A string's id is the sum of its role and its language.
#define IDS_KEYPAD_TITLE 51000
#define IDS_CAPS_LOCK_NOTICE 51001
#define IDS_TITLE 51005
#define IDS_PROMPT 51007
#define IDS_OK 51050
#define IDS_CANCEL 51051

#define IN_TRADITIONAL_CHINESE 0
#define IN_SIMPLIFIED_CHINESE 10
#define IN_ENGLISH 20
#define IN_JAPANESE 30
