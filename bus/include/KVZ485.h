/* KVZ485: the RS-485 bus library of the KVZ operator station.
 * Flat C interface; the operator program binds these 30 functions by name. */
#ifndef KVZ485_H
#define KVZ485_H

#include <stdint.h>

#if defined(__GNUC__)
#define KVZ485_API __attribute__((visibility("default")))
#else
#define KVZ485_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One zone as handed out by KVZ485_GetZoneValues: 43 little-endian signed
 * 16-bit integers, 86 bytes, no padding. */
#pragma pack(push, 1)
typedef struct ZoneValueRecord {
    int16_t ZoneStatus;    /* SUM */
    int16_t Alarm;         /* ALM */
    int16_t Tuning;        /* APV */
    int16_t Actual;        /* PII, -10024 from 1000 up */
    int16_t OutputLevel;   /* PYY, percent */
    int16_t HeaterCurrent; /* PIX, tenths of an ampere */
    int16_t Quality;       /* QLT */
    int16_t P[36];         /* P00 (setpoint) .. P35 */
} ZoneValueRecord;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ZoneValueRecord) == 86, "ZoneValueRecord is 86 bytes");
#else
_Static_assert(sizeof(ZoneValueRecord) == 86, "ZoneValueRecord is 86 bytes");
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "ZoneValueRecord is little-endian; this target is not"
#endif

/* Ports. type: 0 COM port, 1 Bluetooth COM port, 2 RS-485 card device,
 * 3 controller simulator. */
KVZ485_API int32_t ComPortAvailableEx(int32_t which, int16_t port);
KVZ485_API int32_t KVZ485_SetMasterPortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                          int16_t attempts);
KVZ485_API int32_t KVZ485_SetMasterPort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                        int16_t attempts);
KVZ485_API int32_t KVZ485_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                         int16_t attempts, int16_t masteradr);
KVZ485_API int32_t KVZ485_SetSlavePort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                       int16_t attempts, int16_t masteradr);

/* Requests. text: room for 1024 characters and NUL. Results are BusResult:
 * 0 success, 1 checksum error, 2 no answer, 4 NAK or malformed, 5 unusable. */
KVZ485_API int32_t KVZ485_AskCmd(char* text);
KVZ485_API int32_t KVZ485_Ask(char* text, int16_t* code);

/* Devices and scan. */
KVZ485_API void KVZ485_SetOnline(uint8_t device, uint8_t on);
KVZ485_API void KVZ485_SetOnlineEx(uint8_t first, uint8_t last, uint8_t on);
KVZ485_API uint16_t KVZ485_GetDeviceStatus(uint8_t device);

/* Cached values. */
KVZ485_API void KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t device, uint8_t zone);
KVZ485_API int32_t KVZ485_GetVal(uint8_t device, uint8_t zone, uint8_t kind);
KVZ485_API int32_t KVZ485_GetValEx(uint8_t device, uint8_t zone, int16_t parameter);
KVZ485_API void KVZ485_SetVal(int32_t a, int32_t b, int32_t c, int32_t d);
KVZ485_API int32_t KVZ485_SetGlobVal(uint8_t device, const char* command, int32_t value);
KVZ485_API int32_t KVZ485_SetValEx(uint8_t device, uint8_t zone, int16_t code, int32_t value);

/* Bus statistics. */
KVZ485_API void KVZ485_GetComStatus(uint8_t device, int32_t* good, int32_t* bad);
KVZ485_API void KVZ485_ResComStatus(void);

/* Day log. */
KVZ485_API void KVZ485_SetLogFileDir(const char* folder);
KVZ485_API void KVZ485_Equalize_Clocktime(int32_t seconds);
KVZ485_API void KVZ485_FileLogging(int32_t on);

/* Threads and set-up. */
KVZ485_API void KVZ485_EnableCyclicScan(int32_t on);
KVZ485_API uint8_t KVZ485_Get_ProtLen(void);
KVZ485_API uint8_t KVZ485_Set_ProtLen(uint8_t length);
KVZ485_API int32_t KVZ485_GetSupportstate_HEX(uint8_t device);
KVZ485_API void KVZ485_SetSupportstate_HEX(uint8_t device, int32_t state);
KVZ485_API int32_t KVZ485_Get_AnzKan(uint8_t device);
KVZ485_API int32_t KVZ485_Set_AnzKan(uint8_t device, uint8_t count);
KVZ485_API uint8_t KVZ485_Get_Master(uint8_t device);
KVZ485_API void KVZ485_Set_Master(uint8_t device, uint8_t master);

/* Not an export: reads the file version from the library's file name
 * (libKVZ485.so.2.10.0601.1310, as dladdr and realpath give it) into v[4].
 * Returns 1 on success, 0 when the name carries no four-part version. */
static inline int KVZ485_ParseFileVersion(const char* path, unsigned v[4])
{
    const char* p = path;
    const char* base = path;
    int i;
    if (!path) return 0;
    for (; *p; ++p)
        if (*p == '/') base = p + 1;
    for (p = base; *p; ++p)
        if (p[0] == '.' && p[1] == 's' && p[2] == 'o' && p[3] == '.') break;
    if (!*p) return 0;
    p += 4;
    for (i = 0; i < 4; ++i) {
        unsigned n = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 9) { n = n * 10u + (unsigned)(*p - '0'); ++p; ++digits; }
        if (digits == 0) return 0;
        v[i] = n;
        if (i < 3) { if (*p != '.') return 0; ++p; }
    }
    return *p == '\0';
}

#ifdef __cplusplus
}
#endif

#endif /* KVZ485_H */
