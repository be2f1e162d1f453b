package konfig;

import java.util.ArrayList;
import java.util.List;

/**
 * One COM number as the library lists it (GetComPorts, as `nbctl ports`
 * shows it): the device behind it, the adapter's name, and whether this user
 * may open it now, or why not.
 */
public final class ComPort {
  /** At most this many ports are listed. */
  static final int MAX = 8;

  final int number;
  final String device;
  final String byId;
  final int flags;
  final String group;

  ComPort(int number, String device, String byId, int flags, String group) {
    this.number = number;
    this.device = device == null ? "" : device;
    this.byId = byId == null ? "" : byId;
    this.flags = flags;
    this.group = group == null ? "" : group;
  }

  /** Worker thread: every port the library knows, in its order (empty when it fails). */
  public static List<ComPort> list(Device d) {
    int[] numbers = new int[MAX];
    int[] flags = new int[MAX];
    String[] devices = new String[MAX];
    String[] byIds = new String[MAX];
    String[] groups = new String[MAX];
    int n = d.GetComPorts(numbers, devices, byIds, flags, groups);
    List<ComPort> ports = new ArrayList<>();
    for (int i = 0; i < n && i < MAX; i++) {
      ports.add(new ComPort(numbers[i], devices[i], byIds[i], flags[i], groups[i]));
    }
    return ports;
  }

  boolean usable() {
    return (flags & Device.COM_PRESENT) != 0 && (flags & Device.COM_MAY_OPEN) != 0
        && (flags & Device.COM_HELD) == 0;
  }

  /** Whether the port can be used now, or why not, in plain words. */
  String state() {
    if ((flags & Device.COM_PRESENT) == 0) return Texts.get("port.missing");
    if ((flags & Device.COM_MAY_OPEN) == 0) {
      return group.isEmpty() ? Texts.get("port.denied") : Texts.format("port.deniedGroup", group);
    }
    if ((flags & Device.COM_HELD) != 0) return Texts.get("port.held");
    return Texts.get("port.ready");
  }

  /**
   * The line of the connect window's list, its state before the device, so
   * that a long adapter name cannot hide it: "COM1 – ready – /dev/ttyUSB0
   * (adapter)".
   */
  @Override
  public String toString() {
    String what = device + (byId.isEmpty() ? "" : " (" + byId + ")");
    String mapped = (flags & Device.COM_USER_MAPPED) != 0 ? Texts.get("port.mapped") : "";
    return Texts.format("port.line", number, state() + mapped, what);
  }
}
