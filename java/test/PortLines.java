/**
 * A helper JVM of the connect window's tests: prints the port list's lines
 * as the connect window shows them, one a line (PortLines), so that a test
 * can see them as an ordinary user does.
 */
public final class PortLines {
  private PortLines() {}

  public static void main(String[] args) {
    for (konfig.ComPort p : konfig.ComPort.list(new NbCapiDevice())) System.out.println(p);
  }
}
