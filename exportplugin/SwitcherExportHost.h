/* The image editor's plug-in host interface for export modules, reduced to what the still export
 * plug-in calls: the entry's signature, the about and export records, the handle services, the
 * document description with its channel lists, the basic suite and the channel-ports suite.
 * Shared by the plug-in and the test host; plain C, so either side may be C or C++.
 * Every record is the host's; the plug-in reads it field by field and owns none of it. */
#ifndef SWITCHER_EXPORT_HOST_H
#define SWITCHER_EXPORT_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Entry selectors and result codes. */
enum {
    kExportSelectorAbout = 0,
    kExportSelectorStart = 1,
    kExportSelectorContinue = 2,
    kExportSelectorFinish = 3,
    kExportSelectorPrepare = 4
};
enum {
    kExportNoError = 0,
    kExportMemoryFullError = -108
};

typedef int16_t HostErr; /* 0 success, the host's error code otherwise */

typedef struct HostRect16 {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} HostRect16;

typedef struct HostRect32 {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
} HostRect32;

/* ---- Basic suite: suites by name and version ------------------------------------------------ */
typedef struct HostBasicSuite {
    /* 0 and the suite in *suite, or an error with *suite null. */
    int32_t (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    int32_t (*ReleaseSuite)(const char* name, int32_t version);
} HostBasicSuite;

/* ---- Channel-ports suite ------------------------------------------------------------------- */
#define kHostChannelPortsSuite "Host ChannelPorts Suite for Plug-ins"
#define kHostChannelPortsSuiteVersion 3

typedef struct HostChannelPortOpaque* HostChannelPort;

/* Where a pixel read puts its data: rows rowBits apart, pixels colBits apart. */
typedef struct HostPixelMemoryDesc {
    void* data;
    int32_t rowBits;
    int32_t colBits;
    int32_t bitOffset;
    int32_t depth;
} HostPixelMemoryDesc;

typedef struct HostChannelPortsSuite {
    HostErr (*CountLevels)(HostChannelPort port, int32_t* count);
    HostErr (*GetDepth)(HostChannelPort port, int32_t level, int32_t* depth);
    HostErr (*GetDataBounds)(HostChannelPort port, int32_t level, HostRect32* bounds);
    /* Reads the level's pixels over *rect into the described memory. */
    HostErr (*ReadPixelsFromLevel)(HostChannelPort port, int32_t level, const HostRect32* rect,
                                   const HostPixelMemoryDesc* destination);
} HostChannelPortsSuite;

/* ---- Document description ------------------------------------------------------------------ */
typedef struct HostChannelDesc {
    struct HostChannelDesc* next; /* the following channel of the same list, or null */
    HostChannelPort port;
} HostChannelDesc;

typedef struct HostDocumentInfo {
    HostChannelDesc* mergedCompositeChannels; /* flattened colour channels, linked in order */
    HostChannelDesc* mergedTransparency;      /* flattened transparency, or null */
    HostChannelDesc* alphaChannels;           /* the document's alpha channels, or null */
} HostDocumentInfo;

/* ---- Handle services ----------------------------------------------------------------------- */
typedef void* HostHandle;
typedef struct HostHandleProcs {
    int16_t version;        /* 1 */
    int16_t numHandleProcs; /* routines offered, in the order below */
    HostHandle (*newProc)(int32_t size);
    void (*disposeProc)(HostHandle h);
    int32_t (*getSizeProc)(HostHandle h);
    HostErr (*setSizeProc)(HostHandle h, int32_t size);
    void* (*lockProc)(HostHandle h, uint8_t moveHigh);
    void (*unlockProc)(HostHandle h); /* the sixth */
    void (*recoverSpaceProc)(int32_t size);
    void (*disposeRegularProc)(HostHandle h);
} HostHandleProcs;

/* ---- Records -------------------------------------------------------------------------------- */
typedef struct HostAboutRecord {
    void* platformData;
    HostBasicSuite* sSPBasic;
} HostAboutRecord;

typedef struct ExportRecord {
    int32_t maxData;        /* lowered on the prepare selector */
    int16_t imageHeight;    /* document size: height, then width */
    int16_t imageWidth;
    int16_t depth;          /* bits per channel */
    int16_t planes;         /* channel count */
    HostRect16 theRect;     /* requested area */
    uint8_t filename[256];  /* MacRoman, one length byte then the text */
    HostHandleProcs* handleProcs;
    HostDocumentInfo* documentInfo;
    HostBasicSuite* sSPBasic;
} ExportRecord;

/* The plug-in's one exported function, under its plain C name. */
typedef void (*SwitchersExportEntry)(int16_t selector, void* record, intptr_t* data, int16_t* result);
#define kSwitchersExportEntryName "SwitchersExportMain"

#ifdef __cplusplus
}
#endif

#endif
