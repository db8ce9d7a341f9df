// Symbol visibility of the COM stand-in's shared library.
#pragma once

#if defined(KELVO_COM_BUILDING)
#define KELVO_COM_API __attribute__((visibility("default")))
#else
#define KELVO_COM_API
#endif
