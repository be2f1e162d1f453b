import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;

/**
 * A device tree of the world's own (NBCAPI_DEV_ROOT, NBCAPI_SYS_ROOT) as a PC
 * with serial adapters has it: a UART without hardware (ttyS0), one with
 * (ttyS1), the simulator as a USB adapter (ttyUSB0) and a second adapter that
 * is no terminal (ttyUSB1), both with their /dev/serial/by-id names. Numbered
 * automatically: COM1 the simulator, COM2 ttyS1, COM3 ttyUSB1.
 */
final class PortTree implements AutoCloseable {
  static final String SIM_ID = "usb-Kemlo_Sim_0001-if00-port0";
  static final String OTHER_ID = "usb-Other_Adapter_9-if00-port0";

  final Path dev = Path.of(System.getenv("NBCAPI_DEV_ROOT"));
  final Sim sim;

  /** Builds the tree, starts the simulator with `simOptions` and removes the world's COM mappings. */
  PortTree(String... simOptions) throws Exception {
    Path sys = Path.of(System.getenv("NBCAPI_SYS_ROOT"));
    for (String[] uart : new String[][] {{"ttyS0", "0"}, {"ttyS1", "4"}}) {
      Files.createDirectories(sys.resolve("class/tty/" + uart[0]));
      Files.writeString(sys.resolve("class/tty/" + uart[0] + "/type"), uart[1] + "\n");
      Files.writeString(dev.resolve(uart[0]), "");
    }
    Files.writeString(dev.resolve("ttyUSB1"), "");
    Path byId = Files.createDirectories(dev.resolve("serial/by-id"));
    for (String[] link : new String[][] {{SIM_ID, "ttyUSB0"}, {OTHER_ID, "ttyUSB1"}}) {
      Files.deleteIfExists(byId.resolve(link[0]));  // a tree of an earlier test in this world
      Files.createSymbolicLink(byId.resolve(link[0]), Path.of("../../" + link[1]));
    }
    sim = new Sim(dev.resolve("ttyUSB0"), simOptions);
    // The world maps COM1..COM8 to dead paths: away with those mappings (-2:
    // gone with an earlier tree).
    NbCapi nb = new NbCapi();
    for (int n = 1; n <= 8; n++) {
      int rc = nb.SetComPortMapping(n, null);
      assertTrue(rc == 0 || rc == -2, "COM" + n + ": " + rc);
    }
  }

  @Override
  public void close() throws Exception {
    sim.close();
  }
}
