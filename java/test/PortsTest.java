import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The COM port list and mappings for the connect window, and InitPort on a
 * chosen port, over a device tree of the world's own: a UART without
 * hardware, one with, the simulator as a USB adapter and a second adapter
 * that is no terminal.
 */
class PortsTest {
  private static final NbCapi nb = new NbCapi();
  private static final String SIM_ID = PortTree.SIM_ID;
  private static final String OTHER_ID = PortTree.OTHER_ID;
  private static PortTree tree;
  private static Path dev;
  private static Sim sim;

  @BeforeAll
  static void start() throws Exception {
    tree = new PortTree();
    dev = tree.dev;
    sim = tree.sim;
  }

  @AfterAll
  static void stop() throws Exception {
    tree.close();
  }

  /** {number, device, by-id name, flags, group} of every port listed. */
  private static String[][] listed() {
    int[] numbers = new int[8];
    int[] flags = new int[8];
    String[] devices = new String[8];
    String[] byIds = new String[8];
    String[] groups = new String[8];
    int n = nb.GetComPorts(numbers, devices, byIds, flags, groups);
    String[][] out = new String[n][];
    for (int i = 0; i < n; i++) {
      out[i] = new String[] {"COM" + numbers[i], Path.of(devices[i]).getFileName().toString(),
                             byIds[i], String.valueOf(flags[i]), groups[i]};
    }
    return out;
  }

  @Test
  void listsThePortsAndOpensTheChosenOne() throws Exception {
    int ready = NbCapi.COM_PRESENT | NbCapi.COM_MAY_OPEN;
    String[][] expected = {
      {"COM1", "ttyUSB0", SIM_ID, String.valueOf(ready), ""},
      {"COM2", "ttyS1", "", String.valueOf(ready), ""},
      {"COM3", "ttyUSB1", OTHER_ID, String.valueOf(ready), ""},
    };
    assertArrayEquals(expected, listed());

    // The adapter's COM number reaches the simulator; the others do not.
    assertEquals(0, nb.InitPortCom(7, 1));
    String[] fields = new String[6];
    assertEquals(0, nb.Ident(fields));
    assertEquals("K200", fields[0]);
    assertEquals(-1, nb.Exit());
    assertEquals(32, nb.InitPortCom(7, 3), "a file, not a terminal");
    assertEquals(1, nb.InitPortCom(7, 4), "COM4 stands for nothing");
    sim.ok("fault silent");
    assertEquals(48, nb.InitPortCom(7, 1), "a device that does not answer");
    sim.ok("fault none");
    assertEquals(-1, nb.Exit());
    assertEquals(-4, nb.InitPortCom(7, 10));

    // The user's mapping wins; removed, the adapter is back on its number.
    assertEquals(0, nb.SetComPortMapping(5, dev.resolve("ttyUSB0").toString()));
    String[][] mapped = listed();
    assertEquals(3, mapped.length);
    assertArrayEquals(new String[] {"COM5", "ttyUSB0", SIM_ID,
                                    String.valueOf(ready | NbCapi.COM_USER_MAPPED), ""}, mapped[2]);
    assertEquals(0, nb.SetComPortMapping(5, ""));
    assertEquals(-2, nb.SetComPortMapping(5, null), "no mapping left");
    assertArrayEquals(expected, listed());

    assertEquals(-4, nb.SetComPortMapping(0, "/dev/ttyS0"));
    assertEquals(-4, nb.SetComPortMapping(10, "/dev/ttyS0"));
    assertEquals(-4, nb.GetComPorts(new int[7], new String[8], new String[8], new int[8], new String[8]));
    assertEquals(-4, nb.GetComPorts(new int[8], new String[8], null, new int[8], new String[8]));
  }
}
