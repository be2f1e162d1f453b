import static org.junit.jupiter.api.Assertions.assertEquals;

/** The simulator on COM1 and an initialised library, for a test class. */
final class Session implements AutoCloseable {
  final Sim sim;
  final NbCapi nb = new NbCapi();

  /** Starts nbsim with `simOptions` and runs InitPort(model), which must connect. */
  Session(int model, String... simOptions) throws Exception {
    sim = new Sim(1, simOptions);
    assertEquals(0, nb.InitPort(model, 0), "InitPort(" + model + ")");
  }

  /** Exit (which must run to its end), then the simulator quits. */
  @Override
  public void close() throws Exception {
    try {
      assertEquals(-1, nb.Exit());
    } finally {
      sim.close();
    }
  }
}
