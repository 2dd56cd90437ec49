/*
 * Describes messages as data, a list of named fields with offset, width and kind, and both encodes
 * and decodes atoms from that one description. CatalogueLayout produces the list: fixed messages
 * are parsed from a table of strings, variable ones are computed from their element counts.
 * BuildCatalogueAtom checks the caller's names against the layout and lets EncodeLayout write the
 * bytes. DecodeCatalogueAtom goes the other way and must read the counts out of the atom before it
 * can ask for the layout. The positions of the count fields therefore stand in two places,
 * VariableLayout and CountsOf, and have to agree.
 */
#include "CatalogueAtoms.h"

#include <cstring>
#include <sstream>

namespace sim {
namespace {

// Fixed messages: code, size, fields as "name@offset:width" (width 1/2/4/8 integer, tN text of
// N bytes, bN raw bytes of N). Written from the message tables; reserved bytes are omitted.
struct FixedSpec {
    const char* code;
    size_t size;
    const char* fields;
};

// Offsets count from the start of the atom, so fields begin at 8, behind the header, and the size
// includes the header. An empty field list means a bare header. Case matters in the codes: AMMO
// and AMmO are different messages. Names should stay unique within an entry, because values are
// looked up by name when encoding and decoding.
const FixedSpec kFixed[] = {
    // Serial port and PTZ
    {"SPtM", 12, "function@8:1"},
    {"SPZV", 16, "mask@8:1 address@9:1 pan@10:1 tilt@11:1 zoom@12:1"},
    {"PZVC", 12, "address@8:1 pan@9:1 tilt@10:1 zoom@11:1"},
    {"PZGP", 16, "address@8:1 pan@10:2 tilt@12:2"},
    {"PZGZ", 12, "address@8:1 zoom@10:2"},
    {"PZPC", 16, "address@8:1 pan@10:2 tilt@12:2 zoom@14:2"},
    {"SPZS", 12, "baud@8:4"},
    {"CPZS", 16, "mask@8:1 baud@12:4"},
    {"PZSA", 8, ""},
    {"PZCS", 12, "state@8:1"},
    // Classic audio and talkback
    {"AMPP", 12, "afv@8:1"},
    {"CAMP", 12, "mask@8:1 afv@9:1"},
    {"AMIP", 24,
     "id@8:2 type@10:1 owner@12:2 port@14:2 mix@16:1 gain@18:2 balance@20:2 xlr_available@22:1 xlr@23:1"},
    {"CAMI", 20, "mask@8:1 id@10:2 mix@12:1 gain@14:2 balance@16:2 xlr@18:1"},
    {"AMMO", 16, "gain@8:2 balance@10:2 follow_ftb@12:1"},
    {"CAMM", 16, "mask@8:1 gain@10:2 balance@12:2 follow_ftb@14:1"},
    {"AMmO", 20, "enabled@8:1 gain@10:2 mute@12:1 solo@13:1 solo_input@14:2 dim@16:1 dim_level@18:2"},
    {"CAMm", 20,
     "mask@8:1 enabled@9:1 gain@10:2 mute@12:1 solo@13:1 solo_input@14:2 dim@16:1 dim_level@18:2"},
    {"AMHP", 16, "gain@8:2 program@10:2 talkback@12:2 sidetone@14:2"},
    {"CAMH", 20, "mask@8:1 gain@10:2 program@12:2 talkback@14:2 sidetone@16:2"},
    {"SALN", 12, "on@8:1"},
    {"RAMP", 16, "mask@8:1 all@9:1 id@10:2 master@12:1 monitor@13:1"},
    {"ATMP", 12, "channel@8:1 mute_sdi@9:1 mic_live@10:1"},
    {"CATM", 12, "mask@8:1 channel@9:1 mute_sdi@10:1 mic_live@11:1"},
    {"TMIP", 16, "channel@8:1 input@10:2 can_mute@12:1 device_mute@13:1 mute_sdi@14:1"},
    {"CTIP", 16, "mask@8:1 channel@9:1 input@10:2 mute_sdi@12:1"},
    // Veltrix audio
    {"FMPP", 12, "afv@8:1"},
    {"CMPP", 12, "mask@8:1 afv@9:1"},
    {"FAIP", 24,
     "id@8:2 type@10:1 owner@12:2 port@14:2 byte16@16:1 configs@17:1 config@18:1 levels@19:1 level@20:1"},
    {"CFIP", 16, "mask@8:1 id@10:2 config@12:1 level@13:1"},
    {"FIEP", 12, "id@8:2 power_modes@10:1 power_mode@11:1"},
    {"CFEP", 16, "mask@8:1 id@10:2 power_mode@12:1 level@13:1"},
    {"FASP", 60,
     "id@8:2 source@16:8 type@24:1 max_delay@25:1 delay@26:1 gain@28:4 has_stereo@32:1 stereo@34:2 "
     "bands@36:1 "
     "eq_enabled@37:1 eq_gain@40:4 makeup@44:4 pan@48:2 fader@52:4 mix_options@56:1 mix@57:1"},
    {"CFSP", 56,
     "mask@8:2 id@10:2 source@16:8 delay@24:1 gain@28:4 stereo@32:2 eq_enabled@34:1 eq_gain@36:4 makeup@40:4 "
     "pan@44:2 fader@48:4 mix@52:1"},
    {"FASD", 24, "id@8:2 source@16:8"},
    {"AEBP", 44,
     "id@8:2 source@16:8 band@24:1 enabled@25:1 shapes@26:1 shape@27:1 ranges@28:1 range@29:1 frequency@32:4 "
     "gain@36:4 q@40:2"},
    {"CEBP", 40,
     "mask@8:1 id@10:2 source@16:8 band@24:1 enabled@25:1 shape@26:1 range@27:1 frequency@28:4 gain@32:4 "
     "q@36:2"},
    {"RICE", 28, "mask@8:1 id@10:2 source@16:8 all@24:1 band@25:1"},
    {"AIXP", 48,
     "id@8:2 source@16:8 enabled@24:1 gate@25:1 threshold@28:4 range@32:2 ratio@34:2 attack@36:4 hold@40:4 "
     "release@44:4"},
    {"CIXP", 48,
     "mask@8:1 id@10:2 source@16:8 enabled@24:1 gate@25:1 threshold@28:4 range@32:2 ratio@34:2 attack@36:4 "
     "hold@40:4 release@44:4"},
    {"AICP", 48,
     "id@8:2 source@16:8 enabled@24:1 threshold@28:4 ratio@32:2 attack@36:4 hold@40:4 release@44:4"},
    {"CICP", 48,
     "mask@8:1 id@10:2 source@16:8 enabled@24:1 threshold@28:4 ratio@32:2 attack@36:4 hold@40:4 "
     "release@44:4"},
    {"AILP", 44, "id@8:2 source@16:8 enabled@24:1 threshold@28:4 attack@32:4 hold@36:4 release@40:4"},
    {"CILP", 44,
     "mask@8:1 id@10:2 source@16:8 enabled@24:1 threshold@28:4 attack@32:4 hold@36:4 release@40:4"},
    {"RICD", 28, "id@8:2 source@16:8 what@24:2"},
    {"FAMP", 28, "bands@8:1 eq_enabled@9:1 eq_gain@12:4 makeup@16:4 fader@20:4 follow_ftb@24:1"},
    {"CFMP", 28, "mask@8:1 eq_enabled@9:1 eq_gain@12:4 makeup@16:4 fader@20:4 follow_ftb@24:1"},
    {"AMBP", 28,
     "band@8:1 enabled@9:1 shapes@10:1 shape@11:1 ranges@12:1 range@13:1 frequency@16:4 gain@20:4 q@24:2"},
    {"CMBP", 28, "mask@8:1 band@9:1 enabled@10:1 shape@11:1 range@12:1 frequency@16:4 gain@20:4 q@24:2"},
    {"RMOE", 12, "mask@8:1 all@9:1 band@10:1"},
    {"MOCP", 32, "enabled@8:1 threshold@12:4 ratio@16:2 attack@20:4 hold@24:4 release@28:4"},
    {"CMCP", 32, "mask@8:1 enabled@9:1 threshold@12:4 ratio@16:2 attack@20:4 hold@24:4 release@28:4"},
    {"AMLP", 28, "enabled@8:1 threshold@12:4 attack@16:4 hold@20:4 release@24:4"},
    {"CMLP", 28, "mask@8:1 enabled@9:1 threshold@12:4 attack@16:4 hold@20:4 release@24:4"},
    {"RMOD", 12, "what@8:2"},
    {"_FMH", 12, "bits@8:2"},
    {"FMHP", 40,
     "level@8:4 master@12:4 master_mute@16:1 talkback@20:4 talkback_mute@24:1 other@28:4 other_mute@32:1 "
     "sidetone@36:4"},
    {"CFMH", 44,
     "mask@8:1 level@12:4 master@16:4 master_mute@20:1 talkback@24:4 talkback_mute@28:1 other@32:4 "
     "other_mute@36:1 "
     "sidetone@40:4"},
    {"FMLv", 48,
     "source@8:8 id@16:2 in_l@18:2 in_r@20:2 in_lp@22:2 in_rp@24:2 expander@26:2 compressor@28:2 "
     "limiter@30:2 "
     "dyn_l@32:2 dyn_r@34:2 dyn_lp@36:2 dyn_rp@38:2 out_l@40:2 out_r@42:2 out_lp@44:2 out_rp@46:2"},
    {"FDLv", 36,
     "in_l@8:2 in_r@10:2 in_lp@12:2 in_rp@14:2 compressor@16:2 limiter@18:2 dyn_l@20:2 dyn_r@22:2 "
     "dyn_lp@24:2 "
     "dyn_rp@26:2 out_l@28:2 out_r@30:2 out_lp@32:2 out_rp@34:2"},
    {"SFLN", 12, "on@8:1"},
    {"RFIP", 28, "id@8:2 source@16:8 which@24:2"},
    {"RFLP", 12, "mask@8:1 all@9:1 which@10:1"},
    {"FAMS", 32, "solo@8:1 solo_id@16:2 solo_source@24:8"},
    {"CFMS", 32, "mask@8:1 solo@9:1 solo_id@16:2 solo_source@24:8"},
    // Mix-minus, media pool lock, still capture, macros
    {"MMOP", 20,
     "index@8:1 mode@9:1 modes@10:1 aux@11:1 has_minus@12:1 minus@14:2 b16@16:1 b17@17:1 b18@18:1"},
    {"CMMP", 16, "mask@8:1 index@9:1 mode@10:1 b11@11:1 b12@12:1"},
    {"LOCK", 12, "store@8:2 lock@10:1"},
    {"PLCK", 16, "store@8:2 still@10:2 audio@12:1 lock@13:1"},
    {"LKOB", 12, "store@8:2"},
    {"LKST", 12, "store@8:2 locked@10:1"},
    {"CLMP", 8, ""},
    {"CapA", 12, "available@8:1"},
    {"Capt", 8, ""},
    {"MAct", 12, "index@8:2 action@10:1"},
    {"MSlp", 12, "duration@8:4"},
    {"MRPr", 12, "status@8:1 loop@9:1 index@10:2"},
    {"MRCP", 12, "mask@8:1 loop@9:1"},
    {"MRcS", 12, "status@8:1 index@10:2"},
    // File transfers
    {"FTSD", 24, "id@8:2 store@10:2 slot@12:4 size@16:4 kind@20:1 compressed@21:1"},
    {"FTFD", 220, "id@8:2 name@10:t64 description@74:t128 hash@202:b16"},
    {"FTAD", 12, "id@8:2"},
    {"FTSU", 20, "id@8:2 store@10:2 slot@12:4 kind@16:1"},
    {"FTUA", 12, "id@8:2"},
    {"FTCD", 20, "id@8:2 chunk@12:4 credit@16:2"},
    {"FTDE", 12, "id@8:2 error@10:1"},
    {"FTDC", 12, "id@8:2"},
    // Camera control
    {"CCst", 12, "interval@8:4"},
    {"CCcs", 16, "mask@8:1 interval@12:4"},
    {"CCdo", 16, "mask@8:1 address@9:1 category@10:1 parameter@11:1 flush@12:1"},
    // Quadrel recorders
    {"RXMS", 28, "index@8:2 ip@12:4 input@16:2 auto_roll@18:1 delay@20:2 state@22:1 media@24:2 remote@26:1"},
    {"CXMS", 24, "mask@8:1 index@10:2 ip@12:4 input@16:2 auto_roll@18:1 delay@20:2"},
    {"RXCC", 12, "index@8:2 clips@10:1"},
    {"RXCS", 92, "index@8:2 clip@10:2 name@12:t64 start@76:b5 end@81:b5 duration@86:b5"},
    {"RXSS", 40,
     "index@8:2 media_state@12:4 media@16:2 clip@18:2 remaining@20:b5 rate@28:4 rate2@32:4 interlaced@36:1 "
     "drop@37:1"},
    {"CXSS", 16, "mask@8:1 index@10:2 media@12:2 clip@14:2"},
    {"RXCP", 28, "index@8:2 state@10:1 single@11:1 loop@12:1 speed@14:2 position@16:b5 clip_position@21:b5"},
    {"CXCP", 28, "mask@8:1 index@10:2 state@12:1 single@13:1 loop@14:1 speed@16:2 position@18:b5 jog@23:b5"},
    {"RXCE", 12, "index@8:2 error@10:1"},
    // Recording, streaming, time of day, version, networking
    {"RMSu", 148, "filename@8:t128 disk1@136:4 disk2@140:4 cameras@144:1"},
    {"CRMS", 152, "mask@8:1 filename@9:t128 disk1@140:4 disk2@144:4 cameras@148:1"},
    {"RcTM", 12, "record@8:1"},
    {"RTMS", 16, "status@8:2 available@12:4"},
    {"RTMD", 84, "disk@8:4 available@12:4 status@16:2 path@18:t64"},
    {"RMSp", 8, ""},
    {"ISOi", 12, "on@8:1"},
    {"RTMR", 16, "hours@8:1 minutes@9:1 seconds@10:1 frames@11:1 drop@12:1"},
    {"RMDR", 8, ""},
    {"RMRD", 16, "duration@8:8"},
    {"StrR", 12, "stream@8:1"},
    {"StRS", 12, "status@8:2"},
    {"SRSU", 1104, "service@8:t64 url@72:t512 key@584:t512 low@1096:4 high@1100:4"},
    {"CRSS", 1108, "mask@8:1 service@9:t64 url@73:t512 key@585:t512 low@1100:4 high@1104:4"},
    {"STAB", 16, "low@8:4 high@12:4"},
    {"SAth", 136, "username@8:t64 password@72:t64"},
    {"SLow", 12, "on@8:1"},
    {"SRST", 16, "hours@8:1 minutes@9:1 seconds@10:1 frames@11:1 drop@12:1"},
    {"SRDR", 8, ""},
    {"SRSD", 16, "duration@8:8"},
    {"SRSS", 16, "bitrate@8:4 cache@12:2"},
    {"SToD", 16, "seconds@8:4 offset@12:4"},
    {"SwVr", 40, "version@8:t32"},
    {"NIfT", 24, "available@8:4 active@12:4 default@16:4 streaming@20:4"},
    // Inputs, multiviews, auxiliary outputs, colour generators, display clocks
    {"InPr", 44,
     "id@8:2 label@10:t20 short_label@30:t4 names_default@34:1 port_types@36:2 port_type_in_use@38:2 "
     "port_type@40:1 availability@42:2"},
    {"CInL", 40, "mask@8:1 id@10:2 label@12:t20 short_label@32:t4 port_type_in_use@36:2"},
    {"RInL", 12, "id@8:2"},
    {"MvPr", 12, "multiview@8:1 layout@9:1 swapped@10:1"},
    {"MvIn", 16, "multiview@8:1 window@9:1 input@10:2 vu@12:1 safe_area@13:1"},
    {"CMvP", 12, "mask@8:1 multiview@9:1 layout@10:1 swapped@11:1"},
    {"CMvI", 12, "multiview@8:1 window@9:1 input@10:2"},
    {"VuMS", 12, "multiview@8:1 window@9:1 enabled@10:1"},
    {"VuMC", 12, "multiview@8:1 window@9:1 enabled@10:1"},
    {"VuMo", 12, "multiview@8:1 opacity@9:1"},
    {"SaMw", 12, "multiview@8:1 window@9:1 enabled@10:1"},
    {"AuxS", 12, "aux@8:1 input@10:2"},
    {"CAuS", 12, "mask@8:1 aux@9:1 input@10:2"},
    {"ColV", 16, "colour@8:1 hue@10:2 saturation@12:2 luma@14:2"},
    {"CClV", 16, "mask@8:1 colour@9:1 hue@10:2 saturation@12:2 luma@14:2"},
    {"DCPV", 28,
     "clock@8:1 enabled@9:1 size@10:2 opacity@12:2 x@14:2 y@16:2 auto_hide@18:1 start@19:b4 mode@23:1 "
     "state@24:1"},
    {"DCPC", 36,
     "mask@8:2 clock@10:1 enabled@11:1 size@12:2 opacity@14:2 x@16:2 y@18:2 auto_hide@20:1 start@21:b4 "
     "start_frames@28:4 mode@32:1"},
    {"DSTV", 16, "clock@8:1 time@9:b4"},
    {"DSTR", 12, "clock@8:1"},
    {"DCSC", 12, "clock@8:1 action@9:1"},
    // Mix-effect buses and transitions
    {"PrgI", 12, "block@8:1 input@10:2"},
    {"PrvI", 16, "block@8:1 input@10:2 live@12:1"},
    {"TrSS", 16, "block@8:1 style@9:1 selection@10:1 next_style@11:1 next_selection@12:1"},
    {"TrPr", 12, "block@8:1 on@9:1"},
    {"TrPs", 16, "block@8:1 in_transition@9:1 remaining@10:1 position@12:2"},
    {"TMxP", 12, "block@8:1 rate@9:1"},
    {"TDpP", 12, "block@8:1 rate@9:1 input@10:2"},
    {"TWpP", 28,
     "block@8:1 rate@9:1 pattern@10:1 border@12:2 fill@14:2 symmetry@16:2 softness@18:2 x@20:2 y@22:2 "
     "reverse@24:1 flip_flop@25:1"},
    {"TDvP", 28,
     "block@8:1 rate@9:1 logo_rate@10:1 style@11:1 fill@12:2 cut@14:2 key@16:1 premultiplied@17:1 clip@18:2 "
     "gain@20:2 invert@22:1 reverse@23:1 flip_flop@24:1"},
    {"TStP", 28,
     "block@8:1 source@9:1 premultiplied@10:1 clip@12:2 gain@14:2 invert@16:1 preroll@18:2 duration@20:2 "
     "trigger@22:2 mix_rate@24:2"},
    {"CPgI", 12, "block@8:1 input@10:2"},
    {"CPvI", 12, "block@8:1 input@10:2"},
    {"CTTp", 12, "mask@8:1 block@9:1 next_style@10:1 next_selection@11:1"},
    {"CTPr", 12, "block@8:1 on@9:1"},
    {"CTPs", 12, "block@8:1 position@10:2"},
    {"CTMx", 12, "block@8:1 rate@9:1"},
    {"CTDp", 16, "mask@8:1 block@9:1 rate@10:1 input@12:2"},
    {"CTWp", 28,
     "mask@8:2 block@10:1 rate@11:1 pattern@12:1 border@14:2 fill@16:2 symmetry@18:2 softness@20:2 x@22:2 "
     "y@24:2 reverse@26:1 flip_flop@27:1"},
    {"STWV", 24, "block@8:1 a@12:4 b@16:4 c@20:4"},
    {"CTDv", 28,
     "mask@8:2 block@10:1 rate@11:1 logo_rate@12:1 style@13:1 fill@14:2 cut@16:2 key@18:1 premultiplied@19:1 "
     "clip@20:2 gain@22:2 invert@24:1 reverse@25:1 flip_flop@26:1"},
    {"CTSt", 28,
     "mask@8:2 block@10:1 source@11:1 premultiplied@12:1 clip@14:2 gain@16:2 invert@18:1 preroll@20:2 "
     "duration@22:2 trigger@24:2 mix_rate@26:2"},
    {"DCut", 12, "block@8:1"},
    {"DAut", 12, "block@8:1"},
    {"DAu2", 12, "block@8:1"},
    // Upstream keyers
    {"KeOn", 12, "block@8:1 keyer@9:1 on_air@10:1"},
    {"CKOn", 12, "block@8:1 keyer@9:1 on_air@10:1"},
    {"KeBP", 28,
     "block@8:1 keyer@9:1 type@10:1 can_dve@11:1 can_fly@12:1 fly@13:1 fill@14:2 cut@16:2 masked@18:1 "
     "top@20:2 bottom@22:2 left@24:2 right@26:2"},
    {"KBfT", 16, "block@8:1 keyer@9:1 a@10:1 b@12:2 c@14:2"},
    {"DKOn", 16, "block@8:1 keyer@9:1 a@10:1 b@12:2"},
    {"CKTp", 16, "mask@8:1 block@9:1 keyer@10:1 type@11:1 fly@12:1"},
    {"CKeF", 12, "block@8:1 keyer@9:1 input@10:2"},
    {"CKeC", 12, "block@8:1 keyer@9:1 input@10:2"},
    {"CKfT", 16, "block@8:1 keyer@9:1 a@10:1 b@12:2"},
    {"CKMs", 20, "mask@8:1 block@9:1 keyer@10:1 masked@11:1 top@12:2 bottom@14:2 left@16:2 right@18:2"},
    {"KeLm", 20, "block@8:1 keyer@9:1 premultiplied@10:1 clip@12:2 gain@14:2 invert@16:1"},
    {"CKLm", 20, "mask@8:1 block@9:1 keyer@10:1 premultiplied@11:1 clip@12:2 gain@14:2 invert@16:1"},
    {"KeCk", 20, "block@8:1 keyer@9:1 hue@10:2 gain@12:2 y_suppress@14:2 lift@16:2 narrow@18:1"},
    {"CKCk", 24, "mask@8:1 block@9:1 keyer@10:1 hue@12:2 gain@14:2 y_suppress@16:2 lift@18:2 narrow@20:1"},
    {"KACk", 32,
     "block@8:1 keyer@9:1 foreground@10:2 background@12:2 edge@14:2 spill@16:2 flare@18:2 brightness@20:2 "
     "contrast@22:2 saturation@24:2 red@26:2 green@28:2 blue@30:2"},
    {"CACK", 36,
     "mask@8:2 block@10:1 keyer@11:1 foreground@12:2 background@14:2 edge@16:2 spill@18:2 flare@20:2 "
     "brightness@22:2 contrast@24:2 saturation@26:2 red@28:2 green@30:2 blue@32:2"},
    {"KACC", 24,
     "block@8:1 keyer@9:1 sampling@10:1 preview@11:1 x@12:2 y@14:2 size@16:2 sample_y@18:2 sample_cb@20:2 "
     "sample_cr@22:2"},
    {"CACC", 28,
     "mask@8:1 block@9:1 keyer@10:1 sampling@11:1 preview@12:1 x@14:2 y@16:2 size@18:2 sample_y@20:2 "
     "sample_cb@22:2 sample_cr@24:2"},
    {"RACK", 12, "block@8:1 keyer@9:1 reset@10:2"},
    {"SKCV", 24, "block@8:1 keyer@9:1 a@12:4 b@16:4 c@20:4"},
    {"KePt", 24,
     "block@8:1 keyer@9:1 pattern@10:1 size@12:2 symmetry@14:2 softness@16:2 x@18:2 y@20:2 invert@22:1"},
    {"CKPt", 24,
     "mask@8:1 block@9:1 keyer@10:1 pattern@11:1 size@12:2 symmetry@14:2 softness@16:2 x@18:2 y@20:2 "
     "invert@22:1"},
    {"SKPV", 24, "block@8:1 keyer@9:1 a@12:4 b@16:4 c@20:4"},
    {"KeDV", 68,
     "block@8:1 keyer@9:1 size_x@12:4 size_y@16:4 x@20:4 y@24:4 rotation@28:4 border@32:1 shadow@33:1 "
     "bevel@34:1 outer@36:2 inner@38:2 outer_soft@40:1 inner_soft@41:1 bevel_soft@42:1 bevel_pos@43:1 "
     "opacity@44:1 hue@46:2 saturation@48:2 luma@50:2 light_dir@52:2 light_alt@54:1 masked@55:1 top@56:2 "
     "bottom@58:2 left@60:2 right@62:2 rate@64:1"},
    {"CKDV", 72,
     "mask@8:4 block@12:1 keyer@13:1 size_x@16:4 size_y@20:4 x@24:4 y@28:4 rotation@32:4 border@36:1 "
     "shadow@37:1 bevel@38:1 outer@40:2 inner@42:2 outer_soft@44:1 inner_soft@45:1 bevel_soft@46:1 "
     "bevel_pos@47:1 opacity@48:1 hue@50:2 saturation@52:2 luma@54:2 light_dir@56:2 light_alt@58:1 "
     "masked@59:1 top@60:2 bottom@62:2 left@64:2 right@66:2 rate@68:1"},
    {"SKDV", 28, "block@8:1 keyer@9:1 a@12:4 b@16:4 c@20:4 d@24:4"},
    {"KeFS", 16,
     "block@8:1 keyer@9:1 a_stored@10:1 b_stored@11:1 run@12:1 run_position@13:1 at@14:1 at_position@15:1"},
    {"KKFP", 60,
     "block@8:1 keyer@9:1 frame@10:1 size_x@12:4 size_y@16:4 x@20:4 y@24:4 rotation@28:4 outer@32:2 "
     "inner@34:2 outer_soft@36:1 inner_soft@37:1 bevel_soft@38:1 bevel_pos@39:1 opacity@40:1 hue@42:2 "
     "saturation@44:2 luma@46:2 light_dir@48:2 light_alt@50:1 top@52:2 bottom@54:2 left@56:2 right@58:2"},
    {"CKFP", 64,
     "mask@8:4 block@12:1 keyer@13:1 frame@14:1 size_x@16:4 size_y@20:4 x@24:4 y@28:4 rotation@32:4 "
     "outer@36:2 inner@38:2 outer_soft@40:1 inner_soft@41:1 bevel_soft@42:1 bevel_pos@43:1 opacity@44:1 "
     "hue@46:2 saturation@48:2 luma@50:2 light_dir@52:2 light_alt@54:1 top@56:2 bottom@58:2 left@60:2 "
     "right@62:2"},
    {"SFKF", 12, "block@8:1 keyer@9:1 frames@10:1"},
    {"RFKF", 12, "block@8:1 keyer@9:1 frames@10:1"},
    {"RFlK", 16, "mask@8:1 block@9:1 keyer@10:1 unused@11:1 target@12:1 position@13:1"},
    // Downstream keyers and fade to black
    {"DskB", 16, "dsk@8:1 fill@10:2 cut@12:2"},
    {"DskP", 28,
     "dsk@8:1 tie@9:1 rate@10:1 premultiplied@11:1 clip@12:2 gain@14:2 invert@16:1 masked@17:1 top@18:2 "
     "bottom@20:2 left@22:2 right@24:2"},
    {"DskS", 16, "dsk@8:1 on_air@9:1 in_transition@10:1 auto@11:1 towards_on_air@12:1 remaining@13:1"},
    {"CDsF", 12, "dsk@8:1 input@10:2"},
    {"CDsC", 12, "dsk@8:1 input@10:2"},
    {"CDsT", 12, "dsk@8:1 tie@9:1"},
    {"CDsR", 12, "dsk@8:1 rate@9:1"},
    {"CDsG", 20, "mask@8:1 dsk@9:1 premultiplied@10:1 clip@12:2 gain@14:2 invert@16:1"},
    {"CDsM", 20, "mask@8:1 dsk@9:1 masked@10:1 top@12:2 bottom@14:2 left@16:2 right@18:2"},
    {"CDsL", 12, "dsk@8:1 on_air@9:1"},
    {"DDsA", 12, "mask@8:1 dsk@9:1 direction@10:1"},
    {"FtbP", 12, "block@8:1 rate@9:1"},
    {"FtbS", 12, "block@8:1 black@9:1 fading@10:1 remaining@11:1"},
    {"FtbC", 12, "mask@8:1 block@9:1 rate@10:1"},
    {"FtbA", 12, "block@8:1"},
    {"FCut", 12, "block@8:1 black@9:1"},
    // Media players, Tessara compositor, streaming control
    {"MPSp", 20, "clip1@8:2 clip2@10:2 clip3@12:2 clip4@14:2 unassigned@16:2"},
    {"MPAS", 92, "store@8:1 valid@9:1 hash@10:b16 name@26:t64"},
    {"MPCS", 76, "clip@8:1 valid@9:1 name@10:t64 frames@74:2"},
    {"MPCE", 12, "player@8:1 type@9:1 still@10:1 clip@11:1"},
    {"RCPS", 16, "player@8:1 playing@9:1 loop@10:1 beginning@11:1 frame@12:2"},
    {"MPSS", 16, "mask@8:1 player@9:1 type@10:1 still@11:1 clip@12:1"},
    {"CMPS", 16, "clip1@8:2 clip2@10:2 clip3@12:2 clip4@14:2"},
    {"CMPA", 12, "clip@8:1"},
    {"CMPC", 12, "clip@8:1"},
    {"CSTL", 12, "still@8:1"},
    {"SMPA", 76, "clip@8:1 name@9:t64"},
    {"SMPC", 76, "mask@8:1 clip@9:1 name@10:t64 frames@74:2"},
    {"SMPS", 76, "still@8:1 name@9:t64"},
    {"SCPS", 16, "mask@8:1 player@9:1 playing@10:1 loop@11:1 beginning@12:1 frame@14:2"},
    {"SSCs", 12, "cascaded@8:1"},
    {"SSrc", 24,
     "tessara@8:1 fill@10:2 cut@12:2 placement@14:1 premultiplied@15:1 clip@16:2 gain@18:2 invert@20:1"},
    {"CSSc", 24,
     "mask@8:1 tessara@9:1 fill@10:2 cut@12:2 placement@14:1 premultiplied@15:1 clip@16:2 gain@18:2 "
     "invert@20:1"},
    {"SSBd", 32,
     "tessara@8:1 enabled@9:1 bevel@10:1 outer@12:2 inner@14:2 outer_soft@16:1 inner_soft@17:1 "
     "bevel_soft@18:1 bevel_pos@19:1 hue@20:2 saturation@22:2 luma@24:2 light_dir@26:2 light_alt@28:1"},
    {"CSBd", 32,
     "mask@8:2 tessara@10:1 enabled@11:1 bevel@12:1 outer@14:2 inner@16:2 outer_soft@18:1 inner_soft@19:1 "
     "bevel_soft@20:1 bevel_pos@21:1 hue@22:2 saturation@24:2 luma@26:2 light_dir@28:2 light_alt@30:1"},
    {"SSBP", 32,
     "tessara@8:1 box@9:1 enabled@10:1 input@12:2 x@14:2 y@16:2 size@18:2 crop@20:1 top@22:2 bottom@24:2 "
     "left@26:2 right@28:2"},
    {"CSBP", 32,
     "mask@8:2 tessara@10:1 box@11:1 enabled@12:1 input@14:2 x@16:2 y@18:2 size@20:2 crop@22:1 top@24:2 "
     "bottom@26:2 left@28:2 right@30:2"},
    {"SSBV", 24, "tessara@8:1 box@9:1 a@12:4 b@16:4 c@20:4"},
    {"SCTR", 16, "action@8:1 argument@12:4"},
    // Save/recall and manufacturing tests
    {"SRsv", 12, "settings@8:1"},
    {"SRrs", 12, "settings@8:1"},
    {"SRcl", 12, "settings@8:1"},
    {"MfgT", 16, "test@8:1 argument@12:4"},
    {"MfgR", 12, "test@8:1 result@9:1"},
};

// Variable messages and their number of arrays.
const std::pair<const char*, size_t> kVariable[] = {
    {"AMLv", 2}, {"AMTl", 1}, {"_FEC", 1}, {"FMTl", 1}, {"MSRc", 2}, {"MPrp", 2}, {"CMPr", 2},
    {"FTDa", 1}, {"CCmd", 4}, {"CCdP", 4}, {"MPfe", 1}, {"MPfM", 1}, {"TlSr", 1}, {"TlFc", 1},
};

// Rounds v up to the next multiple of `to`, which must not be 0: Align(13, 4) is 16 and Align(16,
// 4) stays 16.
size_t Align(size_t v, size_t to)
{
    return (v + to - 1) / to * to;
}

// Turns "gain@18:2" into name "gain", offset 18, width 2 and kind Integer. The syntax is not
// checked beyond what std::stoul rejects by throwing, so the strings in kFixed have to be well
// formed.
void ParseFields(const char* spec, std::vector<WireField>& out)
{
    std::istringstream in(spec);
    std::string item;
    // Items are split at white space only. A specification broken over several string literals
    // therefore needs a blank at each join. Without it "bands@36:1" and "eq_enabled@37:1" would
    // merge into one item, std::stoul would stop after the 1, and the second field would vanish
    // without an error.
    while (in >> item) {
        WireField f;
        const size_t at = item.find('@');
        const size_t colon = item.find(':');
        f.name = item.substr(0, at);
        f.offset = std::stoul(item.substr(at + 1, colon - at - 1));
        const std::string w = item.substr(colon + 1);
        // The kind is decided by the first character after the colon, not by the name. So
        // "b16@16:1" is a one-byte integer that happens to be called b16, while "hash@10:b16" is
        // sixteen raw bytes.
        if (w[0] == 't') {
            f.kind = WireKind::Text;
            f.width = unsigned(std::stoul(w.substr(1)));
        } else if (w[0] == 'b') {
            f.kind = WireKind::Raw;
            f.width = unsigned(std::stoul(w.substr(1)));
        } else {
            f.kind = WireKind::Integer;
            f.width = unsigned(std::stoul(w));
        }
        out.push_back(f);
    }
}

// Appends in call order, and that order matters where two fields share a name, because
// WireLayout::find returns the first of them.
void Add(WireLayout& l, size_t off, unsigned width, WireKind kind, const std::string& name)
{
    WireField f;
    f.offset = off;
    f.width = width;
    f.kind = kind;
    f.name = name;
    l.fields.push_back(f);
}

std::string Elem(const char* array, size_t i, const char* field = nullptr)
{
    // Gives names such as "input_levels[2].left". EncodeLayout takes these apart again at the '['
    // to find the array and the index, so the form must not change on one side alone.
    std::string s = std::string(array) + "[" + std::to_string(i) + "]";
    if (field)
        s += std::string(".") + field;
    return s;
}

// An array of n single integers of `width` bytes from `off`.
size_t AddIntArray(WireLayout& l, size_t off, size_t n, unsigned width, const char* name, WireKind kind)
{
    // With n of 0 nothing is added and the offset comes back unchanged; otherwise the result is
    // the first byte after the array, before any padding the caller needs.
    for (size_t i = 0; i < n; ++i)
        Add(l, off + i * width, width, kind, Elem(name, i));
    return off + n * width;
}

// Computes offsets for messages whose length depends on their contents. n must hold one count per
// array in the order kVariable implies; it is indexed without a check here because CatalogueLayout
// has compared its length first. A Count field must bear the same name as its array, since
// EncodeLayout fills it by that name. Only an unknown code returns false.
bool VariableLayout(const std::string& c, const std::vector<size_t>& n, WireLayout& l)
{
    if (c == "AMLv") {
        // N ids, a pad after odd N, M level records of four u32.
        Add(l, 8, 2, WireKind::Count, "inputs");
        // The number of level records is a count of its own and may differ from the number of ids.
        Add(l, 10, 2, WireKind::Count, "input_levels");
        const char* names[] = {"master_left",  "master_right",  "master_left_peak",  "master_right_peak",
                               "monitor_left", "monitor_right", "monitor_left_peak", "monitor_right_peak"};
        for (int i = 0; i < 8; ++i)
            Add(l, 12 + 4 * i, 4, WireKind::Integer, names[i]);
        // With counts {3, 3} the ids sit at 44, 46 and 48, the end at 50 is padded to 52, and the
        // records start at 52, 68 and 84.
        size_t at = AddIntArray(l, 44, n[0], 2, "inputs", WireKind::Integer);
        if (n[0] % 2)
            at += 2;
        for (size_t i = 0; i < n[1]; ++i) {
            const char* f[] = {"left", "right", "left_peak", "right_peak"};
            for (int k = 0; k < 4; ++k)
                Add(l, at + 16 * i + 4 * k, 4, WireKind::Integer, Elem("input_levels", i, f[k]));
        }
        // Repeats the arithmetic of `at` above, so the two have to change together. Counts {3, 3}
        // give 44 + 6 + 2 + 48 = 100.
        l.size = 44 + 2 * n[0] + (n[0] % 2 ? 2 : 0) + 16 * n[1];
    } else if (c == "AMTl") {
        Add(l, 8, 2, WireKind::Count, "audio_tally");
        // Entries are packed at three bytes each without alignment: two entries put the ids at 10
        // and 13 and the flags at 12 and 15. Only the end of the message is padded, so three
        // entries take 19 bytes and the size becomes 20.
        for (size_t i = 0; i < n[0]; ++i) {
            Add(l, 10 + 3 * i, 2, WireKind::Integer, Elem("audio_tally", i, "id"));
            Add(l, 12 + 3 * i, 1, WireKind::Integer, Elem("audio_tally", i, "mixed_in"));
        }
        l.size = Align(10 + 3 * n[0], 4);
    } else if (c == "TlSr" || c == "TlFc") {
        // Both messages have the same shape as AMTl; they differ in the name of the array and of
        // its one-byte field.
        const bool forced = c == "TlFc";
        const char* array = forced ? "forced_selection" : "tally";
        Add(l, 8, 2, WireKind::Count, array);
        for (size_t i = 0; i < n[0]; ++i) {
            Add(l, 10 + 3 * i, 2, WireKind::Integer, Elem(array, i, "id"));
            Add(l, 12 + 3 * i, 1, WireKind::Integer, Elem(array, i, forced ? "selection" : "bits"));
        }
        l.size = Align(10 + 3 * n[0], 4);
    } else if (c == "_FEC") {
        Add(l, 8, 2, WireKind::Count, "frequency_limits");
        // Entries are twelve bytes apart from offset 12. The one-byte range is followed by three
        // unused bytes so that low and high fall on multiples of four; two entries end at 36.
        for (size_t i = 0; i < n[0]; ++i) {
            Add(l, 12 + 12 * i, 1, WireKind::Integer, Elem("frequency_limits", i, "range"));
            Add(l, 16 + 12 * i, 4, WireKind::Integer, Elem("frequency_limits", i, "low"));
            Add(l, 20 + 12 * i, 4, WireKind::Integer, Elem("frequency_limits", i, "high"));
        }
        l.size = 12 + 12 * n[0];
    } else if (c == "FMTl") {
        Add(l, 8, 2, WireKind::Count, "audio_source_tally");
        // The entries start at 16, not straight after the count, and are eleven bytes long with no
        // padding between them. One entry holds its source at 16-23, id at 24-25 and flag at 26,
        // which makes 27 bytes, padded to 28.
        for (size_t i = 0; i < n[0]; ++i) {
            Add(l, 16 + 11 * i, 8, WireKind::Integer, Elem("audio_source_tally", i, "source"));
            Add(l, 24 + 11 * i, 2, WireKind::Integer, Elem("audio_source_tally", i, "id"));
            Add(l, 26 + 11 * i, 1, WireKind::Integer, Elem("audio_source_tally", i, "mixed_in"));
        }
        l.size = Align(16 + 11 * n[0], 4);
    } else if (c == "MSRc" || c == "MPrp" || c == "CMPr") {
        // `fixed` is where the first string begins: 16 for MPrp and CMPr, 14 for MSRc, whose head
        // is shorter. The length fields of both strings come before either string.
        size_t fixed = 16;
        if (c == "MSRc") {
            Add(l, 8, 2, WireKind::Integer, "index");
            // The length and the string share a name on purpose: decoding puts the length into
            // values["label"] and the bytes into texts["label"].
            Add(l, 10, 2, WireKind::Count, "label");
            Add(l, 12, 2, WireKind::Count, "note");
            fixed = 14;
        } else if (c == "MPrp") {
            Add(l, 8, 2, WireKind::Integer, "index");
            Add(l, 10, 1, WireKind::Integer, "used");
            Add(l, 11, 1, WireKind::Integer, "unsupported");
            Add(l, 12, 2, WireKind::Count, "label");
            Add(l, 14, 2, WireKind::Count, "note");
        } else {
            Add(l, 8, 1, WireKind::Integer, "mask");
            Add(l, 10, 2, WireKind::Integer, "index");
            Add(l, 12, 2, WireKind::Count, "label");
            Add(l, 14, 2, WireKind::Count, "note");
        }
        // An empty string gets no Raw field, and its length is then encoded as 0. The second
        // string follows the first directly, without padding: lengths {5, 3} in MPrp put the label
        // at 16-20, the note at 21-23 and the size at 24.
        if (n[0])
            Add(l, fixed, unsigned(n[0]), WireKind::Raw, "label");
        if (n[1])
            Add(l, fixed + n[0], unsigned(n[1]), WireKind::Raw, "note");
        l.size = Align(fixed + n[0] + n[1], 4);
    } else if (c == "MPfe") {
        Add(l, 8, 1, WireKind::Integer, "store");
        Add(l, 10, 2, WireKind::Integer, "index");
        Add(l, 12, 1, WireKind::Integer, "valid");
        // The hash covers 13-28. Byte 29 belongs to no field, so it is left at zero when encoding
        // and passed over when decoding.
        Add(l, 13, 16, WireKind::Raw, "hash");
        Add(l, 30, 2, WireKind::Count, "name");
        if (n[0])
            Add(l, 32, unsigned(n[0]), WireKind::Raw, "name");
        l.size = Align(32 + n[0], 4);
    } else if (c == "MPfM") {
        Add(l, 8, 1, WireKind::Integer, "store");
        Add(l, 9, 1, WireKind::Integer, "valid");
        Add(l, 10, 2, WireKind::Integer, "first");
        // This count is in bytes, not in identifiers: the same number is used as the width of the
        // raw field below.
        Add(l, 12, 2, WireKind::Count, "uuids");
        if (n[0])
            Add(l, 14, unsigned(n[0]), WireKind::Raw, "uuids");
        l.size = Align(14 + n[0], 4);
    } else if (c == "FTDa") {
        Add(l, 8, 2, WireKind::Integer, "id");
        // The count is the true length of the data. It cannot be taken from the atom's size, which
        // is rounded up: five bytes fill 12-16 but the atom is 20 bytes long.
        Add(l, 10, 2, WireKind::Count, "buffer");
        if (n[0])
            Add(l, 12, unsigned(n[0]), WireKind::Raw, "buffer");
        l.size = Align(12 + n[0], 4);
    } else if (c == "CCmd" || c == "CCdP") {
        Add(l, 8, 1, WireKind::Integer, "address");
        Add(l, 9, 1, WireKind::Integer, "category");
        Add(l, 10, 1, WireKind::Integer, "parameter");
        // CCmd has an extra action byte, which moves its type to 12 and its counts to 14-21. In
        // CCdP the counts take 12-19, leaving byte 20 for flush. The data starts at 24 in both.
        const size_t counts = c == "CCmd" ? 14 : 12;
        if (c == "CCmd") {
            Add(l, 11, 1, WireKind::Integer, "action");
            Add(l, 12, 1, WireKind::Integer, "type");
        } else {
            Add(l, 11, 1, WireKind::Integer, "type");
        }
        const char* names[] = {"data8", "data16", "data32", "data64"};
        for (int k = 0; k < 4; ++k)
            Add(l, counts + 2 * k, 2, WireKind::Count, names[k]);
        if (c == "CCdP")
            Add(l, 20, 1, WireKind::Integer, "flush");
        // c8 bytes, pad to 2; c16 x 2, pad to 4; c32 x 4, pad to 8 (always); c64 x 8.
        size_t at = 24;
        // Counts {3, 1, 1, 1} show the padding: data8 at 24-26 is padded to 28, data16 at 28-29 to
        // 32, data32 at 32-35 to 40, and data64 fills 40-47 for a size of 48.
        if (n[0])
            Add(l, at, unsigned(n[0]), WireKind::Raw, "data8");
        at += n[0] + n[0] % 2;
        at = AddIntArray(l, at, n[1], 2, "data16", WireKind::Integer);
        at = Align(at, 4);
        at = AddIntArray(l, at, n[2], 4, "data32", WireKind::Integer);
        // Done even when there is no 64-bit data, so the size stays a multiple of eight: counts
        // {1, 0, 0, 0} end at 32, not 28.
        at = Align(at, 8);
        at = AddIntArray(l, at, n[3], 8, "data64", WireKind::Integer);
        l.size = at;
    } else {
        return false;
    }
    return true;
}

// Writes the most significant byte first: 0x1234 with width 2 stores 0x12, then 0x34. Bits above
// the width are dropped and bytes past the end of the buffer are skipped. The width must not
// exceed 8, or the shift would reach the size of the integer.
void WriteBig(Bytes& b, size_t off, unsigned width, uint64_t v)
{
    for (unsigned i = 0; i < width; ++i)
        if (off + i < b.size())
            b[off + i] = uint8_t(v >> (8 * (width - 1 - i)));
}

// A byte past the end counts as 0 but keeps its place in the number: two bytes read at the last
// byte, 0x12, give 0x1200.
uint64_t ReadBig(const Bytes& b, size_t off, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = (v << 8) | (off + i < b.size() ? b[off + i] : 0);
    return v;
}

// The counts a received atom declares (its count fields), for the layout.
bool CountsOf(const std::string& c, const Bytes& a, std::vector<size_t>& n)
{
    // These offsets must match the Count fields that VariableLayout places, and the order must
    // match its arrays. On an atom too short to hold a count, ReadBig supplies zeros for the
    // missing bytes; DecodeCatalogueAtom then catches the short atom by comparing sizes.
    auto at = [&](size_t off) { return size_t(ReadBig(a, off, 2)); };
    if (c == "AMLv")
        n = {at(8), at(10)};
    else if (c == "AMTl" || c == "_FEC" || c == "FMTl" || c == "TlSr" || c == "TlFc")
        n = {at(8)};
    else if (c == "MSRc")
        n = {at(10), at(12)};
    else if (c == "MPrp" || c == "CMPr")
        n = {at(12), at(14)};
    else if (c == "FTDa")
        n = {at(10)};
    else if (c == "MPfe")
        n = {at(30)};
    else if (c == "MPfM")
        n = {at(12)};
    else if (c == "CCmd")
        n = {at(14), at(16), at(18), at(20)};
    else if (c == "CCdP")
        n = {at(12), at(14), at(16), at(18)};
    else
        return false;
    return true;
}

const FixedSpec* FindFixed(const std::string& code)
{
    // A linear search that compares case and returns the first match. The pointer refers to a
    // constant table and stays valid for the whole run.
    for (const FixedSpec& s : kFixed)
        if (code == s.code)
            return &s;
    return nullptr;
}

} // namespace

const WireField* WireLayout::find(const std::string& name) const
{
    // Names are compared whole, index included, as in "audio_tally[0].id". For a length and string
    // of the same name this gives the length field, which comes first. The pointer goes into the
    // fields vector and is lost when that vector changes or is destroyed.
    for (const WireField& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

const std::vector<std::string>& CatalogueCodes()
{
    // Built on the first call, which the language makes safe for concurrent callers, and kept, so
    // the reference stays valid. Fixed messages come first in table order, then the variable ones.
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> v;
        for (const FixedSpec& s : kFixed)
            v.push_back(s.code);
        for (const auto& p : kVariable)
            v.push_back(p.first);
        return v;
    }();
    return codes;
}

size_t CatalogueArrayCount(const std::string& code)
{
    for (const auto& p : kVariable)
        if (code == p.first)
            return p.second;
    // Zero stands for a fixed message and for an unknown code alike, so it does not tell a caller
    // that the code exists.
    return 0;
}

bool IsCatalogueVariable(const std::string& code)
{
    return CatalogueArrayCount(code) > 0;
}

bool CatalogueLayout(const std::string& code, const std::vector<size_t>& counts, WireLayout& out)
{
    // Cleared before any check, so fields from an earlier use never remain. After a false result
    // it still holds the code and must not be encoded.
    out = WireLayout();
    out.code = CodeFromText(code);
    if (const FixedSpec* s = FindFixed(code)) {
        // A fixed message has no arrays, so passing counts for one is treated as a mistake by the
        // caller.
        if (!counts.empty())
            return false;
        out.size = s->size;
        ParseFields(s->fields, out.fields);
        return true;
    }
    // Catches two cases. AMLv with one count fails the comparison, because it has two arrays; an
    // unknown code with no counts passes the comparison as 0 against 0 and is stopped by the
    // empty() test.
    if (counts.size() != CatalogueArrayCount(code) || counts.empty())
        return false;
    out.variable = true;
    return VariableLayout(code, counts, out);
}

// Writes a message from its layout and asks `source` for each value by field. The first pass works
// out the array counts, the second writes the fields; the passes stay separate because a count
// field stands in front of the elements it counts.
Bytes EncodeLayout(const WireLayout& layout, const FieldSource& source)
{
    // MakeAtom fills in the size and code and zeroes the rest, so bytes that no field covers go
    // out as 0.
    Bytes a = MakeAtom(layout.code, layout.size);
    // Counts come from the layout: one count field per array, in the order of the arrays.
    std::map<std::string, uint64_t> counts;
    for (const WireField& f : layout.fields)
        if (f.kind != WireKind::Count) {
            const std::string base = f.name.substr(0, f.name.find('['));
            const bool element = f.name.find('[') != std::string::npos;
            if (element) {
                // The count is the highest index seen plus one: a layout with audio_tally[0] and
                // audio_tally[1] gives 2. Several fields of one element share an index and do not
                // raise it further.
                const size_t i = std::stoul(f.name.substr(f.name.find('[') + 1));
                uint64_t& c = counts[base];
                if (i + 1 > c)
                    c = i + 1;
            } else if (f.kind == WireKind::Raw) {
                // For raw data the count is the width in bytes. Fixed-width raw fields such as a
                // hash are recorded here too, but no Count field asks for them by name.
                counts[f.name] = std::max<uint64_t>(counts[f.name], f.width);
            }
        }
    for (const WireField& f : layout.fields) {
        switch (f.kind) {
        case WireKind::Count: {
            auto it = counts.find(f.name);
            // An array of no elements has added no fields, so its name is missing from the map and
            // its count is written as 0.
            WriteBig(a, f.offset, f.width, it == counts.end() ? 0 : it->second);
            break;
        }
        case WireKind::Integer:
            // A source without an integer callback is allowed and yields zeros; the text callback
            // is optional in the same way and yields empty strings.
            WriteBig(a, f.offset, f.width, source.integer ? source.integer(f) : 0);
            break;
        case WireKind::Text:
            ByteWriter(a).text(f.offset, f.width, source.text ? source.text(f) : std::string());
            break;
        case WireKind::Raw: {
            const std::string s = source.text ? source.text(f) : std::string();
            // The field is always filled to its width: shorter data is padded with zeros and
            // longer data is cut. The index into `a` is not checked, so a raw field must lie
            // within layout.size.
            for (size_t i = 0; i < f.width; ++i)
                a[f.offset + i] = i < s.size() ? uint8_t(s[i]) : 0;
            break;
        }
        }
    }
    return a;
}

Bytes BuildCatalogueAtom(const std::string& code, const std::map<std::string, uint64_t>& values,
                         const std::map<std::string, std::string>& texts, const std::vector<size_t>& counts)
{
    WireLayout l;
    // The empty result is the one error signal, shared by an unknown code, a wrong number of
    // counts and a field name the layout does not have.
    if (!CatalogueLayout(code, counts, l))
        return {};
    // Refusing unknown names makes a misspelt field fail instead of being encoded silently as 0.
    // The reverse is accepted: fields without a value become 0 or empty. A value given for a count
    // field passes this test but has no effect, since EncodeLayout writes counts from the layout.
    for (const auto& v : values)
        if (!l.find(v.first))
            return {};
    for (const auto& t : texts)
        if (!l.find(t.first))
            return {};
    FieldSource s;
    // Both callbacks refer to the caller's maps by reference, which holds because they are used
    // only inside the EncodeLayout call below.
    s.integer = [&](const WireField& f) {
        auto it = values.find(f.name);
        return it == values.end() ? uint64_t(0) : it->second;
    };
    s.text = [&](const WireField& f) {
        auto it = texts.find(f.name);
        return it == texts.end() ? std::string() : it->second;
    };
    return EncodeLayout(l, s);
}

bool DecodeCatalogueAtom(const Bytes& atom, DecodedAtom& out)
{
    // Cleared first, so nothing from an earlier atom remains. When a later check fails, the code
    // may already be set, and the return value alone tells whether the fields are valid.
    out = DecodedAtom();
    // The size field has to match the buffer exactly, so one call takes one atom; a payload with
    // several has to be split first.
    if (atom.size() < 8 || AtomSize(atom) != atom.size())
        return false;
    out.code = CodeText(AtomCode(atom));
    std::vector<size_t> counts;
    // Fixed messages skip the reading of counts and go on with an empty list, which is what
    // CatalogueLayout demands for them.
    if (IsCatalogueVariable(out.code) && !CountsOf(out.code, atom, counts))
        return false;
    WireLayout l;
    if (!CatalogueLayout(out.code, counts, l))
        return false;
    // The counts come from the atom and may claim more than it holds: an AMTl of 16 bytes with a
    // count of 5 needs 28 and is refused here. The raw copy below relies on this check, as it
    // reads atom.data() without one of its own. A variable message may be longer than its layout;
    // a fixed one must match to the byte.
    if (l.variable ? l.size > atom.size() : l.size != atom.size())
        return false;
    for (const WireField& f : l.fields) {
        // Counts are reported as values beside the integers, so a caller can read values["inputs"]
        // to learn how many elements follow.
        if (f.kind == WireKind::Integer || f.kind == WireKind::Count) {
            out.values[f.name] = ReadBig(atom, f.offset, f.width);
        } else if (f.kind == WireKind::Text) {
            out.texts[f.name] = GetText(atom, f.offset, f.width);
        } else {
            // Built from pointer and length, so zero bytes inside the data are kept and the string
            // is exactly as long as the field.
            out.texts[f.name] = std::string(reinterpret_cast<const char*>(atom.data() + f.offset), f.width);
        }
    }
    return true;
}

uint64_t DecodedAtom::get(const std::string& name) const
{
    auto it = values.find(name);
    // A missing name also gives 0. To tell a field that is absent from one that holds 0, look in
    // `values` directly.
    return it == values.end() ? 0 : it->second;
}

bool IsSecretCode(const std::string& code)
{
    // These are the messages in the table with a password or key field. The list is kept by hand
    // and is not derived from the field names, so a change to the table does not reach it.
    return code == "SAth" || code == "SRSU" || code == "CRSS";
}

} // namespace sim
