// CPU time of the app under test, read from /proc: the WebDriver's child (the app) and every
// process below it, summed by role.

import { process_tree, TICKS_PER_S } from "./support.mjs";

export { TICKS_PER_S };

// The app (the driver's child) and every process below it.
export const app_processes = (driver_pid) => process_tree(driver_pid);

export function cpu_by_role(processes) {
  const roles = { ui: 0, web: 0, network: 0, other: 0 };
  for (const p of processes) {
    if (p.name.startsWith("zimo")) roles.ui += p.cpu;
    else if (p.name.startsWith("WebKitWebProces")) roles.web += p.cpu;
    else if (p.name.startsWith("WebKitNetworkPr")) roles.network += p.cpu;
    else roles.other += p.cpu;
  }
  roles.app = roles.ui + roles.web + roles.network + roles.other;
  return roles;
}
