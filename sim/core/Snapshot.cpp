/*
 * Copies what the window shows from the station into plain rows, one per controller and one per
 * zone, in the station's controller order. The caller holds the station's lock. Zone numbers count
 * from 1 across all controllers in this order, the same numbering ZoneByNumber uses. A zone counts
 * as weak whenever its weakPercent differs from 100.
 */
#include "Snapshot.h"

#include "ControlCommands.h"

namespace kvzsim {

Snapshot TakeSnapshot(const Station& s)
{
    Snapshot snap;
    int number = 0;
    for (const Controller& c : s.Controllers()) {
        ControllerRow cr;
        cr.address = c.address;
        cr.master = c.master;
        cr.zones = static_cast<int>(c.zones.size());
        cr.protocol = c.protocol;
        cr.type = c.type;
        cr.outputsOn = s.CabinetOf(c).outputsOn;
        cr.silent = c.silent;
        cr.status = s.DeviceStatus(c);
        snap.controllers.push_back(cr);
        for (const Zone& z : c.zones) {
            ZoneRow r;
            r.address = c.address;
            r.channel = z.channel;
            r.number = ++number;
            r.tempC = z.tempC;
            r.actual = s.MeasuredValue(c, z);
            r.setpoint = z.p[P_Setpoint];
            r.mode = z.mode;
            r.output = s.OutputLevel(z);
            r.currentA = z.currentA;
            r.alarm = z.alarm;
            r.status = s.ZoneStatus(c, z);
            r.sensorBreak = z.faults.sensorBreak;
            r.reversed = z.faults.reversed;
            r.triac = z.faults.triac;
            r.weak = z.faults.weakPercent != 100;
            r.faults = FaultText(z);
            snap.zones.push_back(r);
        }
    }
    return snap;
}

}  // namespace kvzsim
