import java.awt.Dimension;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.SwingUtilities;

/**
 * One side of the idle benchmark (tests/bench/configurator_idle.sh):
 * "IdleWindow configurator PAGE" opens the configurator connected to the
 * simulator on COM1 with PAGE in front; "IdleWindow bare" a plain Swing
 * window of the configurator's size with the same look. Prints "ready" once
 * the window sits idle, then stays open until killed.
 */
public final class IdleWindow {
  public static void main(String[] args) throws Exception {
    if (args[0].equals("configurator")) {
      // Without GuiApp: its watchdog of the event queue would be measured too.
      konfig.Configurator c = konfig.Configurator.open(new NbCapiDevice(), konfig.Connection.Model.K200, null);
      await(c::connected);
      SwingUtilities.invokeAndWait(() -> c.showPage(args.length > 1 ? args[1] : "system"));
      await(c::idle);
    } else {
      SwingUtilities.invokeAndWait(() -> {
        try {
          javax.swing.UIManager.setLookAndFeel(javax.swing.UIManager.getSystemLookAndFeelClassName());
        } catch (Exception e) {
          // The cross-platform look stays, as in the configurator.
        }
        JFrame f = new JFrame("idle");
        f.add(new JLabel("An idle window"));
        f.setSize(new Dimension(1000, 720));
        f.setVisible(true);
      });
    }
    System.out.println("ready");
    System.out.flush();
    Thread.sleep(Long.MAX_VALUE);
  }

  /** Waits until `condition`, checked on the event dispatch thread, holds. */
  private static void await(java.util.function.BooleanSupplier condition) throws Exception {
    boolean[] holds = new boolean[1];
    for (int i = 0; i < 600; i++) {
      SwingUtilities.invokeAndWait(() -> holds[0] = condition.getAsBoolean());
      if (holds[0]) return;
      Thread.sleep(100);
    }
    throw new IllegalStateException("the configurator did not connect");
  }
}
