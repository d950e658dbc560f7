// Status tree requests from the network: the input's first byte picks STATUS_QUERY or
// STATUS_RESULT and the rest is the body. It is decoded from exactly those bytes; what decodes is
// encoded again and released, and the body is handed to the request handler of a small tree (a
// root with a detail and a connector to a second node), which answers, routes or drops it on no
// session, as it does with what a session delivers.
#include <cstdlib>

#include "fuzz_support.h"
#include "krerrno.h"
#include "krstatus.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KRST_NODE_HNDL* root = [] {
        KrErrorInit();
        KRST_NODE_HNDL* r = KrSTNodeNew("fuzz", KRST_TYPE_GICS, "FZ", nullptr);
        KRST_NODE_HNDL* other = KrSTNodeNew("other", KRST_TYPE_GULP, "OT", nullptr);
        KrSTNodeSetDetail(r, "detail", "value");
        KrSTConnectorAdd(r, other, "link", nullptr); // word 1
        KrSTNodeDeref(other);
        return r;
    }();
    if (size < 1) return 0;
    const uint32_t code = data[0] & 1 ? KRST_CODE_RESULT : KRST_CODE_QUERY;
    const uint8_t* body = data + 1;
    const uint32_t length = uint32_t(size - 1);
    KRST_REQUEST r;
    if (KrSTDecode(code, body, length, &r)) {
        Check(r.forwardCount <= KRST_PATH_MAX && r.returnCount <= KRST_PATH_MAX);
        char* again = nullptr;
        uint32_t n = 0;
        Check(KrSTEncode(&r, &again, &n) == 1);
        std::free(again);
        KrSTFree(&r);
    }
    KrSTHandleRequest(root, nullptr, nullptr, code, body, length, nullptr);
    return 0;
}
