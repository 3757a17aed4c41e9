// Marks what the plug-in module exports besides filPlugin and TextUnits.
#pragma once

#if defined(_WIN32)
#define QUORNEL_PLUGIN_API __declspec(dllexport)
#else
#define QUORNEL_PLUGIN_API __attribute__((visibility("default")))
#endif
