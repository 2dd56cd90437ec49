/*
 * Implements reference counting, type, equality and hash for CF objects by going through their
 * shared base, with null accepted throughout.
 */
#include "CFObject.h"

using cfimpl::obj;

extern "C" {

CFTypeRef CFRetain(CFTypeRef cf)
{
    if (cf && !obj(cf)->constant)
        obj(cf)->refs.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    if (!cf || obj(cf)->constant)
        return;
    // fetch_sub returns the count before the drop, so 1 means the last reference; acq_rel makes
    // other threads' earlier writes visible to the destructor.
    if (obj(cf)->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete obj(cf);
}

CFIndex CFGetRetainCount(CFTypeRef cf)
{
    if (!cf)
        return 0;
    return obj(cf)->constant ? 0x7FFFFFFF : obj(cf)->refs.load();
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return cf ? obj(cf)->type : 0; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    if (!a || !b || obj(a)->type != obj(b)->type)
        return false;
    return obj(a)->equals(*obj(b));
}

CFHashCode CFHash(CFTypeRef cf) { return cf ? obj(cf)->hash() : 0; }

} // extern "C"
