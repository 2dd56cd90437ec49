// Camera control, serial devices, disk recorders, recording and streaming, and the clock
// display. Only the operations with variable-length parts are here so far: the text
// operations in full, the value-list operations with their size rules alone.
#pragma once

// Included from TavOpDef.h.

// Camera control: the value count n stands at bytes 8-9.
TAVOP_DEFINE_SIZE(CameraControlVoidBool, TavSizeVariable(10, 1, true, 8));
TAVOP_DEFINE_SIZE(CameraControlByte, TavSizeVariable(10, 1, true, 8));
TAVOP_DEFINE_SIZE(CameraControl16Bit, TavSizeVariable(10, 2, true, 8));
TAVOP_DEFINE_SIZE(CameraControl32Bit, TavSizeVariable(12, 4, false, 8));
TAVOP_DEFINE_SIZE(CameraControl64Bit, TavSizeVariable(16, 8, false, 8));
// 12 + 2n exactly: the one variable size that is not a multiple of 4.
TAVOP_DEFINE_SIZE(CameraControlFixedPoint16Bit, TavSizeVariable(12, 2, false, 8));
TAVOP_DEFINE_SIZE(CameraControlUtf8, TavSizeVariable(10, 1, true, 8));

// Recording and streaming texts: the byte length at bytes 4-5, the text from byte 6.
TAVOP_DEFINE(RecordToMediaFilename, TavSizeVariable(6, 1, true, 4),
             TavParamText("filename", 6, 4));
TAVOP_DEFINE(StreamRtmpUrl, TavSizeVariable(6, 1, true, 4), TavParamText("url", 6, 4));
TAVOP_DEFINE(StreamRtmpKey, TavSizeVariable(6, 1, true, 4), TavParamText("key", 6, 4));
TAVOP_DEFINE(StreamRtmpService, TavSizeVariable(6, 1, true, 4), TavParamText("service", 6, 4));
// User name and password lengths at bytes 4-5 and 6-7; the password follows the user name.
TAVOP_DEFINE(StreamRtmpAuthentication, TavSizeVariable2(8, 1, true, 4, 6),
             TavParamText("username", 8, 4), TavParamText("password", 8, 6, 4));

// Bit-rate lists: the count n at bytes 4-5, n u32 values from byte 8.
TAVOP_DEFINE_SIZE(StreamRtmpBitrate, TavSizeVariable(8, 4, false, 4));
TAVOP_DEFINE_SIZE(StreamRtmpAudioBitrate, TavSizeVariable(8, 4, false, 4));
