// How much of the machine went to work other than this test's own (this process and every
// process it started, Chromium's among them): timing bounds are only fair on a machine that
// was not busy with something else meanwhile. Linux only; elsewhere no figure (null).
import fs from "node:fs";

// Processor time in clock ticks: the machine's busy time, and this process tree's.
function ticks() {
  let cpu;
  try {
    cpu = fs.readFileSync("/proc/stat", "utf8").split("\n")[0].trim().split(/\s+/).slice(1).map(Number);
  } catch {
    return null;
  }
  // user nice system idle iowait irq softirq steal (guest time is counted in user already);
  // steal is time the host gave to other machines: other work too.
  const [user, nice, system, , , irq, softirq, steal = 0] = cpu;
  const busy = user + nice + system + irq + softirq + steal;

  // Each process's own time and its waited-for children's (so that a renderer that ended
  // meanwhile is still counted, in its parent's).
  const processes = new Map(); // pid -> [ppid, ticks]
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      // fields[0] is the state; ppid is fields[1]; utime, stime, cutime, cstime are 11-14.
      processes.set(Number(entry), [Number(fields[1]),
        Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14])]);
    } catch {} // gone meanwhile
  }
  const ours = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, [ppid]] of processes) {
      if (ours.has(pid) || !ours.has(ppid)) continue;
      ours.add(pid);
      grew = true;
    }
  }
  let own = 0;
  for (const pid of ours) own += processes.get(pid)?.[1] ?? 0;
  return { busy, own };
}

// Starts a measure; its stop() gives the processor cores that other work kept busy on
// average since the start (1 is one core, all the time), or null where it cannot be told.
export function measureOtherWork() {
  const start = ticks(), began = process.hrtime.bigint();
  return {
    stop() {
      const end = ticks();
      if (!start || !end) return null;
      const seconds = Number(process.hrtime.bigint() - began) / 1e9;
      const hz = 100; // USER_HZ: Linux reports processor time in hundredths of a second
      return Math.max(0, (end.busy - start.busy) - (end.own - start.own)) / hz / seconds;
    },
  };
}

// The most other work a timing bound allows: beyond half a core of it, the machine, not the
// page, decided the figures.
export const MOST_OTHER_WORK = 0.5;

// Runs `check` (the assertions of a timing bound) when other work took no more than
// MOST_OTHER_WORK cores meanwhile (`cores`, from measureOtherWork); otherwise says so instead.
export function whenIdle(cores, check) {
  if (cores !== null && cores <= MOST_OTHER_WORK) return check();
  console.log(cores === null ? "not checked: the other work on this machine cannot be told"
                             : `not checked: machine busy (${cores.toFixed(2)} cores of other work)`);
}
