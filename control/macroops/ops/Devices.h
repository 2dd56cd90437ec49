// Camera control, serial devices, disk recorders, recording and streaming, and the clock
// display.
#pragma once

// Included from TavOpDef.h.

// Camera control: address, category, parameter and action at bytes 4-7, the value count n at
// bytes 8-9, then n values of the operation's element type.
#define TAVOP_CAMERA_HEAD                                                                                              \
    TavParamInt("address", 4, TavOpField::U8), TavParamInt("category", 5, TavOpField::U8),                             \
        TavParamInt("parameter", 6, TavOpField::U8),                                                                   \
        TavParamName("action", 7, TavOpField::U8, kEnumCameraControlActionLUT)

// The size is 10 + n bytes rounded up to a multiple of 4: three values give 13, so the record
// takes 16 bytes.
TAVOP_DEFINE(CameraControlVoidBool, TavSizeVariable(10, 1, true, 8), TAVOP_CAMERA_HEAD,
             TavParamList("values", 10, 8, TavOpField::S8));
// Same layout as CameraControlVoidBool, so only the operation itself tells the two apart. The
// signed elements run from -128 to 127, while CameraControlUtf8 reads its bytes as 0 to 255.
TAVOP_DEFINE(CameraControlByte, TavSizeVariable(10, 1, true, 8), TAVOP_CAMERA_HEAD,
             TavParamList("values", 10, 8, TavOpField::S8));
// Two bytes per value, still from byte 10: two values end at 14 and are padded to 16, three end at
// 16 and need no padding.
TAVOP_DEFINE(CameraControl16Bit, TavSizeVariable(10, 2, true, 8), TAVOP_CAMERA_HEAD,
             TavParamList("values", 10, 8, TavOpField::S16));
// Bytes 10-11 are unused, which puts each 4-byte value at a multiple of 4. Since 12 + 4n is a
// multiple of 4 for every n, no rounding is asked for: three values give 24 bytes.
TAVOP_DEFINE(CameraControl32Bit, TavSizeVariable(12, 4, false, 8), TAVOP_CAMERA_HEAD,
             TavParamList("values", 12, 8, TavOpField::S32));
// Bytes 10-15 are unused, which puts each 8-byte value at a multiple of 8; two values give 16 + 16
// = 32 bytes. The list names the 64-bit parse mode because its values can lie outside the 32-bit
// range.
TAVOP_DEFINE(CameraControl64Bit, TavSizeVariable(16, 8, false, 8), TAVOP_CAMERA_HEAD,
             TavParamList("values", 16, 8, TavOpField::S64, TavOpIntParse::S64));
// 12 + 2n exactly: the one variable size that is not a multiple of 4.
TAVOP_DEFINE(CameraControlFixedPoint16Bit, TavSizeVariable(12, 2, false, 8), TAVOP_CAMERA_HEAD,
             TavParamFixed11List("values", 12, 8));
// The bytes of a text, as numbers.
TAVOP_DEFINE(CameraControlUtf8, TavSizeVariable(10, 1, true, 8), TAVOP_CAMERA_HEAD,
             TavParamList("values", 10, 8, TavOpField::U8));

#undef TAVOP_CAMERA_HEAD

// PTZ cameras over VISCA.
#define TAVOP_PTZ_ADDRESS TavParamInt("address", 4, TavOpField::U8)
// The velocity is one signed byte right behind the address, so it can be negative and runs from
// -128 to 127. Bytes 6-7 fill the record up to 8.
#define TAVOP_PTZ_VELOCITY(Name)                                                                                       \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_PTZ_ADDRESS, TavParamInt("velocity", 5, TavOpField::S8))
// Byte 5 is unused, which keeps both signed 16-bit positions on even offsets. The tilt ends at
// byte 9, and the record is filled up to 12.
#define TAVOP_PTZ_PAN_TILT(Name)                                                                                       \
    TAVOP_DEFINE(Name, TavSizeFixed(12), TAVOP_PTZ_ADDRESS, TavParamInt("panPosition", 6, TavOpField::S16),            \
                 TavParamInt("tiltPosition", 8, TavOpField::S16))
// The signed position takes bytes 6-7 behind the unused byte 5, so it ends exactly with the 8-byte
// record.
#define TAVOP_PTZ_ZOOM(Name)                                                                                           \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_PTZ_ADDRESS, TavParamInt("zoomPosition", 6, TavOpField::S16))

TAVOP_PTZ_VELOCITY(PtzRs422ViscaSetPanVelocity);
TAVOP_PTZ_VELOCITY(PtzRs422ViscaSetTiltVelocity);
TAVOP_PTZ_VELOCITY(PtzRs422ViscaSetZoomVelocity);
// The Update and Goto operations share one layout, here and for the zoom below: a change to either
// position macro alters both records at once.
TAVOP_PTZ_PAN_TILT(PtzRs422ViscaUpdatePanTiltPosition);
TAVOP_PTZ_ZOOM(PtzRs422ViscaUpdateZoomPosition);
TAVOP_PTZ_PAN_TILT(PtzRs422ViscaGotoPanTiltPosition);
TAVOP_PTZ_ZOOM(PtzRs422ViscaGotoZoomPosition);
// No camera address here: the record is the 4-byte header and nothing else.
TAVOP_DEFINE_NOPARAMS(PtzRs422ViscaAllocateAddresses, TavSizeFixed(4));
// The rate takes all of bytes 4-7, so this record has no camera address either. Like the other U32
// fields here it names the unsigned parse mode, since values above 2147483647 do not fit a signed
// 32-bit number.
TAVOP_DEFINE(PtzRs422ViscaBaudRate, TavSizeFixed(8), TavParamInt("baudRate", 4, TavOpField::U32, TavOpIntParse::U32));

#undef TAVOP_PTZ_ADDRESS
#undef TAVOP_PTZ_VELOCITY
#undef TAVOP_PTZ_PAN_TILT
#undef TAVOP_PTZ_ZOOM

// GVG 100 read commands: the effects address at byte 4, for some a second index at byte 5.
#define TAVOP_GVG_ADDRESS TavParamInt("effectsAddress", 4, TavOpField::U8)
// The address is parameter 0 and the only one; bytes 5-7 are unused.
#define TAVOP_GVG_READ(Name) TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_GVG_ADDRESS)
// param is the name of the second index, given as a string because it differs by command. The
// record stays at 8 bytes, so a command can move between the two read macros without changing its
// size.
#define TAVOP_GVG_READ2(Name, param)                                                                                   \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_GVG_ADDRESS, TavParamInt(param, 5, TavOpField::U8))

TAVOP_GVG_READ(GvgReadCrosspointPrgmBkgd);
TAVOP_GVG_READ(GvgReadCrosspointPresetBkgd);
// Parameter 1 is the key's address within the effects address given by parameter 0.
TAVOP_GVG_READ2(GvgReadCrosspointKey, "keyAddress");
TAVOP_GVG_READ(GvgReadWipePattern);
TAVOP_GVG_READ(GvgReadTransitionMode);
TAVOP_GVG_READ(GvgReadTransitionRateAutoTrans);
TAVOP_GVG_READ(GvgReadTransitionRateDskMix);
TAVOP_GVG_READ(GvgReadTransitionRateFadeToBlack);
TAVOP_GVG_READ(GvgReadLampStatusMap);
// The second index selects the control; this record and the next differ only in that parameter's
// name.
TAVOP_GVG_READ2(GvgReadAnalogControl, "controlIndex");
TAVOP_GVG_READ2(GvgReadPushButtonLampControl, "buttonIndex");
TAVOP_GVG_READ(GvgReadFieldMode);
TAVOP_GVG_READ(GvgReadSoftwareVersion);

#undef TAVOP_GVG_ADDRESS
#undef TAVOP_GVG_READ
#undef TAVOP_GVG_READ2

// The function is read as a signed byte before it is matched to a name, unlike the unsigned port
// index in front of it.
TAVOP_DEFINE(SetSerialPortFunction, TavSizeFixed(8), TavParamInt("externalSerialPortIndex", 4, TavOpField::U8),
             TavParamName("function", 5, TavOpField::S8, kEnumSerialPortFunctionLUT));

// Disk recorders: the recorder's index at bytes 4-5.
#define TAVOP_QUADREL_INDEX TavParamInt("quadrelIndex", 4, TavOpField::U16)
// Expands to four parameters in a row, one unsigned byte each, starting at byte first. With first
// = 6 they take bytes 6 to 9, with first = 7 bytes 7 to 10. The order hour, minute, second, frame
// also fixes the parameter numbers.
#define TAVOP_QUADREL_TIME(first)                                                                                      \
    TavParamInt("hour", first, TavOpField::U8), TavParamInt("minute", first + 1, TavOpField::U8),                      \
        TavParamInt("second", first + 2, TavOpField::U8), TavParamInt("frame", first + 3, TavOpField::U8)

// The address is one 32-bit number at byte 8, behind the unused bytes 6-7, and not four separate
// bytes.
TAVOP_DEFINE(QuadrelSetIPv4Address, TavSizeFixed(12), TAVOP_QUADREL_INDEX,
             TavParamInt("networkIP", 8, TavOpField::U32, TavOpIntParse::U32));
// A clip index is a signed 32-bit field at byte 8; the slot index of QuadrelSetSourceSlotIndex is
// a signed 16-bit one at byte 6.
TAVOP_DEFINE(QuadrelSetSourceClipIndex, TavSizeFixed(12), TAVOP_QUADREL_INDEX,
             TavParamInt("clipIndex", 8, TavOpField::S32));
// The time bytes are unsigned, so the direction needs its own flag at byte 6, which moves the time
// one byte further than in the two position records below. Two seconds back is the flag set, then
// 0, 0, 2, 0 at bytes 7 to 10.
TAVOP_DEFINE(QuadrelGoToPositionDelta, TavSizeFixed(12), TAVOP_QUADREL_INDEX, TavParamBool("negative", 6),
             TAVOP_QUADREL_TIME(7));
// The time takes bytes 6 to 9 with no flag in front. It ends past byte 7, hence 12 bytes and not
// 8.
TAVOP_DEFINE(QuadrelUpdatePosition, TavSizeFixed(12), TAVOP_QUADREL_INDEX, TAVOP_QUADREL_TIME(6));
TAVOP_DEFINE(QuadrelGoToPosition, TavSizeFixed(12), TAVOP_QUADREL_INDEX, TAVOP_QUADREL_TIME(6));
// The flag at byte 6 follows the 16-bit index directly; the records with an 8-bit index mostly
// have their flag at byte 5.
TAVOP_DEFINE(QuadrelSetLoop, TavSizeFixed(8), TAVOP_QUADREL_INDEX, TavParamBool("loopEnabled", 6));
// The percentage is a 16.16 number at byte 8 behind two unused bytes: a raw 3276800 is 50, as 50 *
// 65536 = 3276800.
TAVOP_DEFINE(QuadrelSetSpeed, TavSizeFixed(12), TAVOP_QUADREL_INDEX, TavParamFixed16("speedPercent", 8));
// Play, stop and record carry the index alone, so a speed, loop or clip has to come from
// operations of its own.
TAVOP_DEFINE(QuadrelPlay, TavSizeFixed(8), TAVOP_QUADREL_INDEX);
TAVOP_DEFINE(QuadrelStop, TavSizeFixed(8), TAVOP_QUADREL_INDEX);
TAVOP_DEFINE(QuadrelRecord, TavSizeFixed(8), TAVOP_QUADREL_INDEX);
// The input is a 16-bit number at bytes 6-7, translated through the same input table as the
// mix-effect and key sources.
TAVOP_DEFINE(QuadrelSetInput, TavSizeFixed(8), TAVOP_QUADREL_INDEX,
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
TAVOP_DEFINE(QuadrelSetSingleClip, TavSizeFixed(8), TAVOP_QUADREL_INDEX, TavParamBool("singleClipEnabled", 6));
// Signed, so a negative slot index can be stored; the frame delay below uses the same two bytes
// unsigned.
TAVOP_DEFINE(QuadrelSetSourceSlotIndex, TavSizeFixed(8), TAVOP_QUADREL_INDEX,
             TavParamInt("slotIndex", 6, TavOpField::S16));
TAVOP_DEFINE(QuadrelSetRollOnTake, TavSizeFixed(8), TAVOP_QUADREL_INDEX, TavParamBool("enabled", 6));
// The delay is counted in frames, up to 65535, and is separate from the flag that switches
// roll-on-take.
TAVOP_DEFINE(QuadrelSetRollOnTakeFrameDelay, TavSizeFixed(8), TAVOP_QUADREL_INDEX,
             TavParamInt("frameDelay", 6, TavOpField::U16));

#undef TAVOP_QUADREL_INDEX
#undef TAVOP_QUADREL_TIME

// Recording and streaming switches.
TAVOP_DEFINE(RecordToMedia, TavSizeFixed(8), TavParamBool("start", 4));
// One operation covers both directions: the flag tells start from stop.
TAVOP_DEFINE(StreamRTMP, TavSizeFixed(8), TavParamBool("start", 4));
// "id" is the registry's name; a profile stores it under an alias of its own.
TAVOP_DEFINE(RecordToMediaDrive1, TavSizeFixed(8), TavParamInt("id", 4, TavOpField::U32, TavOpIntParse::U32));
// The drive is chosen by the operation, not by a parameter, so both drive records have the same
// layout and must be changed together.
TAVOP_DEFINE(RecordToMediaDrive2, TavSizeFixed(8), TavParamInt("id", 4, TavOpField::U32, TavOpIntParse::U32));
TAVOP_DEFINE(RecordToMediaRecordInAllCameras, TavSizeFixed(8), TavParamBool("record", 4));
// Has no parameters, so nothing in the record says which disk comes next.
TAVOP_DEFINE_NOPARAMS(RecordToMediaSwitchDisk, TavSizeFixed(4));
TAVOP_DEFINE(RecordAllISOInputs, TavSizeFixed(8), TavParamBool("recordAllInputs", 4));
TAVOP_DEFINE(StreamRtmpLowLatency, TavSizeFixed(8), TavParamBool("lowLatency", 4));

// Recording and streaming texts: the byte length at bytes 4-5, the text from byte 6. The key,
// user name and password are secrets: they are moved between record and text, nothing more.
TAVOP_DEFINE(RecordToMediaFilename, TavSizeVariable(6, 1, true, 4), TavParamText("filename", 6, 4));
// The size is 6 plus the text's length in bytes, rounded up to a multiple of 4: a text of 20 bytes
// gives 26, so 28. The stored length stays 20, which keeps the padding out of the text.
TAVOP_DEFINE(StreamRtmpUrl, TavSizeVariable(6, 1, true, 4), TavParamText("url", 6, 4));
TAVOP_DEFINE(StreamRtmpKey, TavSizeVariable(6, 1, true, 4), TavParamText("key", 6, 4));
TAVOP_DEFINE(StreamRtmpService, TavSizeVariable(6, 1, true, 4), TavParamText("service", 6, 4));
// User name and password lengths at bytes 4-5 and 6-7; the password follows the user name.
TAVOP_DEFINE(StreamRtmpAuthentication, TavSizeVariable2(8, 1, true, 4, 6), TavParamText("username", 8, 4),
             TavParamText("password", 8, 6, 4));

// Bit-rate lists: the count n at bytes 4-5, n u32 values from byte 8.
TAVOP_DEFINE(StreamRtmpBitrate, TavSizeVariable(8, 4, false, 4),
             TavParamList("bitrates", 8, 4, TavOpField::U32, TavOpIntParse::U32));
// Same layout as the list above, with bytes 6-7 unused: two rates give 8 + 8 = 16 bytes.
TAVOP_DEFINE(StreamRtmpAudioBitrate, TavSizeVariable(8, 4, false, 4),
             TavParamList("bitrates", 8, 4, TavOpField::U32, TavOpIntParse::U32));

// Display clocks: the clock's number at byte 4.
#define TAVOP_CLOCK_ID TavParamInt("clockId", 4, TavOpField::U8)

// A flag sits at byte 5, right behind the clock's number; 16-bit settings sit at byte 6 and leave
// byte 5 unused.
TAVOP_DEFINE(DisplayClockEnable, TavSizeFixed(8), TAVOP_CLOCK_ID, TavParamBool("enabled", 5));
TAVOP_DEFINE(DisplayClockSize, TavSizeFixed(8), TAVOP_CLOCK_ID, TavParamInt("size", 6, TavOpField::U16));
TAVOP_DEFINE(DisplayClockOpacity, TavSizeFixed(8), TAVOP_CLOCK_ID, TavParamInt("opacity", 6, TavOpField::U16));
// Positions are signed and can be negative, unlike the size and opacity, which use the same two
// bytes unsigned.
TAVOP_DEFINE(DisplayClockPositionX, TavSizeFixed(8), TAVOP_CLOCK_ID, TavParamInt("positionX", 6, TavOpField::S16));
TAVOP_DEFINE(DisplayClockPositionY, TavSizeFixed(8), TAVOP_CLOCK_ID, TavParamInt("positionY", 6, TavOpField::S16));
TAVOP_DEFINE(DisplayClockAutoHide, TavSizeFixed(8), TAVOP_CLOCK_ID, TavParamBool("autoHide", 5));
// The time starts at byte 5 with no gap: clock 0 from 01:02:03:04 is 0, 1, 2, 3, 4 at bytes 4 to
// 8. The frames fall past byte 7, so the record takes 12 bytes.
TAVOP_DEFINE(DisplayClockStartFrom, TavSizeFixed(12), TAVOP_CLOCK_ID, TavParamInt("hours", 5, TavOpField::U8),
             TavParamInt("minutes", 6, TavOpField::U8), TavParamInt("seconds", 7, TavOpField::U8),
             TavParamInt("frames", 8, TavOpField::U8));
// The mode is an unsigned byte, shown by its name in the mode table.
TAVOP_DEFINE(DisplayClockChangeMode, TavSizeFixed(8), TAVOP_CLOCK_ID,
             TavParamName("mode", 5, TavOpField::U8, kEnumDisplayClockModeLUT));
// The four operations from here on carry the clock's number alone; bytes 5-7 are unused.
TAVOP_DEFINE(DisplayClockStart, TavSizeFixed(8), TAVOP_CLOCK_ID);
TAVOP_DEFINE(DisplayClockStop, TavSizeFixed(8), TAVOP_CLOCK_ID);
TAVOP_DEFINE(DisplayClockReset, TavSizeFixed(8), TAVOP_CLOCK_ID);
TAVOP_DEFINE(DisplayClockRequestTime, TavSizeFixed(8), TAVOP_CLOCK_ID);

#undef TAVOP_CLOCK_ID
