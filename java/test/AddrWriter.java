/**
 * A helper JVM of the phone book tests: adds entries to the address book at
 * PATH as another program would (AddrWriter PATH NAME NUMBER...), and prints
 * one result per entry.
 */
public final class AddrWriter {
  private AddrWriter() {}

  public static void main(String[] args) {
    NbCapi nb = new NbCapi();
    System.out.println("AddrOpen " + nb.AddrOpen(args[0]));
    for (int i = 1; i + 1 < args.length; i += 2) {
      System.out.println("AddrAddNameTelefon " + nb.AddrAddNameTelefon(args[i], args[i + 1]));
    }
    System.out.println("Exit " + nb.Exit());
  }
}
